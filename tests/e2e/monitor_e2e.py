#!/usr/bin/python3
"""The favorites folder monitor end to end: the real tessellink on its own X
server with MonitorIE on; internet shortcut files written into
$HOME/Favorites (at the top and in subfolders made on the spot) show up in the
open document, on disk and in the window as the accessibility bus tells it.
Prints the time from each file's close to the bookmark in the file.

Uses the session of desktop_e2e.py. Exit status: 0 passed, 1 failed,
77 skipped (a tool is missing).
"""

import argparse
import importlib.util
import os
import shutil
import statistics
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_e2e as e2e  # noqa: E402
from desktop_e2e import Failure, Program, check, read, role, wait_until, walk  # noqa: E402

GOAL = 1.0  # seconds from the close to the bookmark in the file


def write_shortcut(path, url):
    """Written the way a browser does: created, filled, closed. Returns the time of the close."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as f:
        f.write("[InternetShortcut]\r\n")
        f.flush()
        f.write("URL=%s\r\nModified=0080738A69F3C801DE\r\n" % url)
    return time.monotonic()


def names_in(node, roles):
    return {n.name for n in walk(node, limit=60) if role(n) in roles and n.name}


def case_favorites_reach_the_document(session, binary, work):
    data = os.path.join(work, "data-monitor")
    os.makedirs(data)
    xbel = os.path.join(data, "default.xbel")
    with open(os.path.join(data, "AppSetting.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<AppSetting><DefaultFile>%s</DefaultFile>'
                '<MonitorIE>True</MonitorIE></AppSetting>\n' % xbel)
    with open(xbel, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<xbel version="1.0">'
                '<bookmark href="http://start.example/"><title>Start</title></bookmark></xbel>\n')
    favorites = os.path.join(session.env["HOME"], "Favorites")
    os.makedirs(os.path.join(favorites, "Tools"), exist_ok=True)

    program = Program(session, binary, data).start()
    try:
        check_monitor(session, program, xbel, favorites)
    finally:
        session.screenshot("3-at-the-end")
        program.stop()
        if os.path.exists(os.path.join(data, "app.log")):
            shutil.copy(os.path.join(data, "app.log"), session.artefacts)


def check_monitor(session, program, xbel, favorites):
    window = program.main_window()
    session.screenshot("1-started")

    cases = [  # (file under Favorites, address, folder path it lands in)
        ("Monitor top.url", "http://top.example/", []),
        (os.path.join("Tools", "Hammer.url"), "http://hammer.example/", ["Tools"]),
        (os.path.join("Links", "News", "Daily news.url"), "http://daily.example/", ["Links", "News"]),
    ]
    took = []
    for relative, url, _ in cases:
        closed = write_shortcut(os.path.join(favorites, relative), url)
        wait_until(lambda: url.encode() in read(xbel), 5, "%s in default.xbel" % url, interval=0.005)
        took.append(time.monotonic() - closed)
        print("   %s: in the file %.3f s after its close" % (relative, took[-1]))
    # A rewrite and a rename are no new favorites.
    write_shortcut(os.path.join(favorites, "Monitor top.url"), "http://rewritten.example/")
    os.rename(os.path.join(favorites, "Tools", "Hammer.url"), os.path.join(favorites, "Tools", "Nail.url"))
    time.sleep(0.5)
    text = read(xbel).decode()
    check("rewritten.example" not in text and "<title>Nail</title>" not in text,
          "a rewrite or a rename was taken as a new favorite")
    check(text.count("<bookmark ") == 4, "%d bookmarks in the file, 4 expected" % text.count("<bookmark "))
    from xml.etree import ElementTree
    root = ElementTree.fromstring(read(xbel))
    daily = root.find("folder[title='Links']/folder[title='News']/bookmark")
    check(daily is not None and daily.get("href") == "http://daily.example/",
          "the favorite of Links\\News is not in the folders Links and News")

    # The window: the list shows "All" with the new bookmarks, the tree the folders made.
    wanted = {"Start", "Monitor top", "Hammer", "Daily news", "Tools", "Links"}
    seen = set()

    def listed():
        seen.clear()
        seen.update(names_in(window, ("table cell", "tree item", "list item")))
        return wanted <= seen
    try:
        wait_until(listed, 10, "the new bookmarks in the window's list")
    finally:
        print("   the window's list shows:", sorted(seen & (wanted | {"Nail", "Tools", "Links", "News"})))
    time.sleep(0.3)
    session.screenshot("2-favorites-added")
    print("   close -> in the file: median %.3f s, max %.3f s (goal %.1f s)" % (statistics.median(took), max(took),
                                                                                 GOAL))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the folder of the tessellink executable")
    parser.add_argument("--artefacts", required=True, help="where screenshots and logs are kept")
    options = parser.parse_args()
    for tool in ("Xvfb", "openbox", "dbus-daemon", "import"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed (scripts/setup installs it)" % tool)
            return e2e.SKIP
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher") or importlib.util.find_spec("pyatspi") is None:
        print("skipped: the accessibility bus or pyatspi is missing (scripts/setup installs them)")
        return e2e.SKIP
    binary = os.path.join(options.bin, "tessellink")
    check(os.access(binary, os.X_OK), "no program " + binary)

    shutil.rmtree(options.artefacts, ignore_errors=True)
    os.makedirs(options.artefacts)
    work = tempfile.mkdtemp(prefix="tessellink-monitor-e2e-")
    session = e2e.Session(work, options.artefacts)
    failed = False
    try:
        session.up()
        print("-- favorites written into $HOME/Favorites reach the document")
        try:
            case_favorites_reach_the_document(session, binary, work)
            print("   passed")
        except Exception as e:
            session.screenshot("failed")
            traceback.print_exc()
            failed = True
            print("   FAILED: %s" % e)
    finally:
        session.down()
        shutil.rmtree(work, ignore_errors=True)
    print("screenshots and logs in", options.artefacts)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
