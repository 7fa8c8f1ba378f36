#!/usr/bin/env python3
"""Makes a small places.sqlite with tags by driving Firefox ESR through Marionette.

Usage: make_firefox_esr_tags.py OUTPUT.sqlite
Starts firefox-esr headless on a throw-away profile (Marionette on a port Firefox picks),
adds bookmarks and tags with PlacesUtils in the chrome context, quits Firefox cleanly,
and writes a compact copy of the profile's places.sqlite to OUTPUT.
"""
import json, os, shutil, socket, sqlite3, subprocess, sys, tempfile, time

SCRIPT = r"""
const [done] = arguments;
(async () => {
  const { PlacesUtils } = ChromeUtils.importESModule("resource://gre/modules/PlacesUtils.sys.mjs");
  const bm = PlacesUtils.bookmarks;
  const uri = s => Services.io.newURI(s);
  const day = d => new Date(d);
  await bm.insertTree({
    guid: bm.menuGuid,
    children: [
      { type: bm.TYPE_FOLDER, title: "News & Reading", dateAdded: day("2012-03-04T05:06:07Z"), lastModified: day("2020-01-01T00:00:00Z"), children: [
        { url: "https://news.example/", title: "Example News", dateAdded: day("2012-03-04T05:06:07Z") },
        { url: "https://two.example/", title: "Two Words", dateAdded: day("2013-01-01T00:00:00Z") },
      ]},
      { type: bm.TYPE_FOLDER, title: "", children: [
        { url: "https://in-untitled.example/", title: "In an untitled folder", dateAdded: day("2014-01-01T00:00:00Z") },
      ]},
    ],
  });
  await bm.insertTree({
    guid: bm.toolbarGuid,
    children: [{ url: "https://two.example/", title: "Two Words (toolbar)", dateAdded: day("2015-01-01T00:00:00Z") }],
  });
  await bm.insertTree({
    guid: bm.unfiledGuid,
    children: [{ url: "https://untitled.example/", title: "", dateAdded: day("2016-01-01T00:00:00Z") }],
  });
  await bm.insertTree({
    guid: bm.mobileGuid,
    children: [{ url: "https://mobile.example/", title: "On the phone", dateAdded: day("2017-01-01T00:00:00Z") }],
  });
  PlacesUtils.tagging.tagURI(uri("https://news.example/"), ["news", "daily"]);
  PlacesUtils.tagging.tagURI(uri("https://two.example/"), ["two words", "Mixed Case", "news"]);
  PlacesUtils.tagging.tagURI(uri("https://untitled.example/"), ["日本語 タグ", "\"quoted\""]);
  // A tagged bookmark that is then deleted: does Firefox keep its tags?
  const gone = await bm.insert({ parentGuid: bm.unfiledGuid, url: "https://deleted.example/", title: "Deleted" });
  PlacesUtils.tagging.tagURI(uri("https://deleted.example/"), ["gone"]);
  await bm.remove(gone.guid);
  // Let the tagging service's asynchronous work finish.
  await new Promise(r => setTimeout(r, 1000));
  const db = await PlacesUtils.promiseDBConnection();
  const rows = await db.execute("select count(*) from moz_bookmarks b join moz_places p on p.id=b.fk where p.url='https://deleted.example/'");
  done({ deletedRows: rows[0].getResultByIndex(0), version: Services.appinfo.version });
})().catch(e => done({ error: String(e) + "\n" + e.stack }));
"""


class Marionette:
    def __init__(self, port):
        for _ in range(300):
            try:
                self.sock = socket.create_connection(("127.0.0.1", port))
                break
            except OSError:
                time.sleep(0.1)
        else:
            raise RuntimeError("no Marionette")
        self.id = 0
        self.read()  # hello

    def read(self):
        length = b""
        while not length.endswith(b":"):
            length += self.sock.recv(1)
        n = int(length[:-1])
        data = b""
        while len(data) < n:
            data += self.sock.recv(n - len(data))
        return json.loads(data)

    def call(self, name, params):
        self.id += 1
        body = json.dumps([0, self.id, name, params]).encode()
        self.sock.sendall(str(len(body)).encode() + b":" + body)
        while True:
            reply = self.read()
            if reply[1] == self.id:
                if reply[2]:
                    raise RuntimeError(reply[2])
                return reply[3]


def main(output):
    profile = tempfile.mkdtemp(prefix="ffprofile-")
    with open(os.path.join(profile, "user.js"), "w") as f:
        f.write('user_pref("marionette.port", 0);\n')  # Firefox picks a free port
        f.write('user_pref("browser.shell.checkDefaultBrowser", false);\n')
    firefox = subprocess.Popen(["firefox-esr", "--marionette", "-remote-allow-system-access", "--headless",
                                "--no-remote", "--profile", profile, "about:blank"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        port_file = os.path.join(profile, "MarionetteActivePort")
        for _ in range(600):
            if os.path.exists(port_file) and open(port_file).read().strip():
                break
            time.sleep(0.1)
        m = Marionette(int(open(port_file).read().strip()))
        m.call("WebDriver:NewSession", {"capabilities": {}})
        m.call("Marionette:SetContext", {"value": "chrome"})
        result = m.call("WebDriver:ExecuteAsyncScript", {"script": SCRIPT, "args": [], "scriptTimeout": 60000})
        print(json.dumps(result))
        try:
            m.call("Marionette:Quit", {"flags": ["eAttemptQuit"]})
        except Exception:
            pass
        firefox.wait(60)
    finally:
        if firefox.poll() is None:
            firefox.kill()
            firefox.wait()
    source = os.path.join(profile, "places.sqlite")
    shutil.copyfile(source, output)
    db = sqlite3.connect(output)
    db.execute("PRAGMA journal_mode=DELETE")
    db.execute("PRAGMA page_size=1024")
    db.execute("VACUUM")
    db.close()
    shutil.rmtree(profile)


if __name__ == "__main__":
    main(sys.argv[1])
