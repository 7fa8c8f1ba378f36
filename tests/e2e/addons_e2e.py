#!/usr/bin/python3
"""The desktop and browser integration end to end: the real tessellink on its
own X server in a throw-away home. Its first run registers the ".xbel" type
and the "tslink:" links with the desktop (answered by xdg-mime); a link
opened with xdg-open reaches the running instance; the browser add-on, loaded
in Firefox ESR on a throw-away profile, hands a page served on 127.0.0.1 over
from its right-click menu; a bookmark opened from the program lands in the
browser window that is already open.

Every process this script starts is ended before it exits, failed or not.
Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing).
"""

import argparse
import hashlib
import importlib.util
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browsers  # noqa: E402
import desktop_e2e as e2e  # noqa: E402  (the display, bus and accessibility helpers)
from desktop_e2e import Failure, Program, check, find, role, top_windows, wait_until, walk  # noqa: E402

SKIP = 77
XK_Return = 0xFF0D
XK_Escape = 0xFF1B

PAGE = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>Served page</title></head>"
        "<body><h1>A page for the add-on</h1><p style='height:300px'>Text of the page.</p>"
        "<p><a id='other' href='/other?a=1&amp;b=2'>Other link</a></p></body></html>")
SECOND = "<!DOCTYPE html><html><head><title>Second page</title></head><body>second</body></html>"


def page(path, base):
    return SECOND if path.startswith("/second") else PAGE


def run(session, argv, timeout=20):
    return subprocess.run(argv, env=session.env, capture_output=True, timeout=timeout, text=True)


def add_window_fields(program, timeout=10):
    """The "Add new bookmark" window and what its Title and Link fields show."""
    add = program.window_named("Add new bookmark", timeout=timeout)
    shown = {n.name: e2e.field_text(n) for n in walk(add) if role(n) in ("text", "entry")
             and n.name in ("Title", "Link")}
    return add, shown


def cancel(program, add):
    button = find(add, lambda n: role(n) == "push button" and e2e.plain(n.name) == "Cancel")
    check(button is not None, "no Cancel in the add window")
    e2e.click(button)
    wait_until(lambda: not any((w.name or "") == "Add new bookmark" and w.getState().contains(
        e2e.atspi().STATE_SHOWING) for w in top_windows(program.app)), 5, "the add window to close")


def wait_for_add(program, address, title, timeout=15):
    def filled():
        try:
            add, shown = add_window_fields(program, timeout=0.5)
        except Exception:  # not there yet, or a window going away while it was read
            return None
        return (add, shown) if shown == {"Title": title, "Link": address} else None
    try:
        return wait_until(filled, timeout, "the add window with %r and %r" % (title, address))[0]
    except Failure:
        try:
            print("   the add window shows:", add_window_fields(program, timeout=0.5)[1])
        except Exception:
            print("   no add window")
        raise


# ---------------------------------------------------------------- the cases

def case_registered_and_reached_by_xdg_open(session, binary, work, state):
    data = os.path.join(work, "data")
    program = Program(session, binary, data).start()
    state["program"] = program
    home = session.env["HOME"]
    entry = os.path.join(session.env["XDG_DATA_HOME"], "applications", "tessellink.desktop")
    wait_until(lambda: os.path.exists(entry), 5, "the desktop entry of the first run")
    with open(entry) as f:
        print("   tessellink.desktop:\n      " + f.read().strip().replace("\n", "\n      "))

    for kind in ("application/x-xbel", "x-scheme-handler/tslink"):
        answer = run(session, ["xdg-mime", "query", "default", kind]).stdout.strip()
        print("   xdg-mime query default %s -> %s" % (kind, answer))
        check(answer == "tessellink.desktop", "xdg-mime names %r for %s" % (answer, kind))
    other = os.path.join(home, "Other bookmarks.xbel")
    with open(other, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<xbel version="1.0"><bookmark href="http://other.example/">'
                "<title>From the other file</title></bookmark></xbel>\n")
    # The type's package, built into the user's MIME database (xdg-mime's filetype query asks file(1), which
    # knows no database, so the database itself is read).
    globs = os.path.join(session.env["XDG_DATA_HOME"], "mime", "globs2")
    wait_until(lambda: os.path.exists(globs), 5, "the user's MIME database")
    with open(globs) as f:
        lines = [line.strip() for line in f if "xbel" in line]
    print("   globs2:", lines)
    check(any(line.endswith(":application/x-xbel:*.xbel") for line in lines), "*.xbel is not in the MIME database")

    # A link as a browser or another program hands it to the desktop.
    link = "tslink:url=http%3A%2F%2Fexample.org%2Fa%3Fb%3D1%26c%3D2&title=Caf%C3%A9+%E2%82%AC+page"
    started = time.monotonic()
    opened = run(session, ["xdg-open", link])
    check(opened.returncode == 0, "xdg-open ended with %d: %s" % (opened.returncode, opened.stderr))
    add = wait_for_add(program, "http://example.org/a?b=1&c=2", "Café € page")
    print("   the add window was filled %.2f s after xdg-open" % (time.monotonic() - started))
    check(program.process.poll() is None, "the instance ended")
    time.sleep(0.3)
    session.screenshot("1-add-window-from-xdg-open")
    cancel(program, add)

    # A file opened from the file manager goes to the running instance too. GIO opens it as desktops do, by the
    # MIME database (xdg-open outside a known desktop asks file(1), which calls the file XML).
    if shutil.which("gio") is None:
        print("   gio is not installed: opening the file is left out")
        return
    opened = run(session, ["gio", "open", other])
    check(opened.returncode == 0, "gio open of the file ended with %d: %s" % (opened.returncode, opened.stderr))
    log = os.path.join(data, "app.log")
    wait_until(lambda: ("hand-over: open " + other).encode() in e2e.read(log), 10, "the open hand-over in app.log")
    wait_until(lambda: run(session, ["xdotool", "search", "--onlyvisible", "--name", "Other bookmarks\\.xbel"]).stdout,
               10, "the other file in the window's title")
    time.sleep(0.3)
    session.screenshot("2-other-file-opened")


def set_run_at_startup(session, program, on):
    window = program.main_window()
    e2e.choose_from_menu_bar(session, window, "Tools", "Options...")
    dialog = program.window_named("Option", timeout=10)
    box = wait_until(lambda: find(dialog, lambda n: role(n) == "check box" and e2e.plain(n.name) ==
                                  "Run program at start up" and n.getState().contains(e2e.atspi().STATE_SHOWING)),
                     10, "the start-up check box")
    check(box.getState().contains(e2e.atspi().STATE_CHECKED) != on, "the box already shows %s" % on)
    e2e.mouse_click(session, box)
    wait_until(lambda: box.getState().contains(e2e.atspi().STATE_CHECKED) == on, 5, "the box to change")
    session.screenshot("autostart-%s" % ("on" if on else "off"))
    ok = find(dialog, lambda n: role(n) == "push button" and e2e.plain(n.name) == "OK")
    check(ok is not None, "no OK in the options")
    e2e.click(ok)
    wait_until(lambda: not any((w.name or "") == "Option" and w.getState().contains(e2e.atspi().STATE_SHOWING)
                               for w in top_windows(program.app)), 10, "the options to close")


def case_autostart_on_and_off(session, binary, work, state):
    program = state.get("program")
    check(program is not None and program.process.poll() is None, "no running instance from the first case")
    entry = os.path.join(session.env["XDG_CONFIG_HOME"], "autostart", "tessellink.desktop")
    check(not os.path.exists(entry), "an autostart entry before the option was set")
    set_run_at_startup(session, program, True)
    wait_until(lambda: os.path.exists(entry), 5, "the autostart entry")
    with open(entry) as f:
        text = f.read()
    print("   autostart/tessellink.desktop:\n      " + text.strip().replace("\n", "\n      "))
    lines = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
    check(text.startswith("[Desktop Entry]") and lines.get("Type") == "Application", "not an application entry")
    check(lines.get("Exec", "").split()[0] == binary, "the entry starts %r" % lines.get("Exec"))
    # What a desktop session does with it at logon: a second start without parameters ends quietly.
    started = run(session, ["gio", "launch", entry]) if shutil.which("gio") else None
    if started is not None:
        check(started.returncode == 0, "gio launch of the entry ended with %d: %s" % (started.returncode,
                                                                                     started.stderr))
    set_run_at_startup(session, program, False)
    wait_until(lambda: not os.path.exists(entry), 5, "the autostart entry to go")
    check(program.process.poll() is None, "the instance ended")


ADDON_PREFS = {
    "xpinstall.signatures.required": False,  # Firefox ESR takes the unsigned add-on of a build
    "extensions.autoDisableScopes": 0,
    "extensions.enabledScopes": 15,
    # "tslink:" goes to the desktop's handler without asking each time.
    "network.protocol-handler.external.tslink": True,
    "network.protocol-handler.expose.tslink": False,
    "network.protocol-handler.warn-external.tslink": False,
    "security.external_protocol_requires_permission": False,
    # Links from other programs open in a new window unless they ask for a tab, so that reusing the open
    # window is the program's doing.
    "browser.link.open_newwindow.override.external": 2,
}


def firefox_profile(work, package):
    profile = browsers.firefox_profile(work, ADDON_PREFS)
    os.makedirs(os.path.join(profile, "extensions"))
    with open(os.path.join(profile, "handlers.json"), "w") as f:
        json.dump({"defaultHandlersVersion": {}, "mimeTypes": {},
                   "schemes": {"tslink": {"action": 4, "ask": False}}}, f)  # 4: the system's handler
    # The add-on's id, as its manifest gives it, names the file.
    with open(os.path.join(os.path.dirname(package), "tessellink-addon", "manifest.json")) as f:
        addon_id = json.load(f)["browser_specific_settings"]["gecko"]["id"]
    shutil.copyfile(package, os.path.join(profile, "extensions", addon_id + ".xpi"))
    return profile


def firefox_windows(session):
    found = run(session, ["xdotool", "search", "--onlyvisible", "--class", "firefox-esr"])
    return [w for w in found.stdout.split() if w]


def choose_addon_item(session, firefox, x, y, item, timeout=45, left_click_first=True):
    """Right-clicks at a point of the page and chooses the add-on's item with the mouse. The items come once the
    add-on has started, a while after the window: until then the menu is closed and opened again."""
    deadline = time.monotonic() + timeout
    shot = 0
    while True:
        # A left click gives the page the keyboard; on a link it would follow it.
        subprocess.run(["xdotool", "mousemove", str(x), str(y)] + (["click", "1"] if left_click_first else []),
                       env=session.env, check=True, timeout=10)
        time.sleep(0.3)
        subprocess.run(["xdotool", "click", "3"], env=session.env, check=True, timeout=10)
        try:
            entry = wait_until(lambda: find(firefox, lambda n: role(n) == "menu item" and n.name == item
                                            and n.getState().contains(e2e.atspi().STATE_SHOWING)), 3,
                               "%r in the context menu" % item)
            break
        except Failure:
            session.screenshot("firefox-menu-without-the-item-%d" % shot)
            shot += 1
            e2e.key(XK_Escape)
            if time.monotonic() >= deadline:
                raise
            time.sleep(2)
    time.sleep(0.3)
    session.screenshot("firefox-menu-" + item.split()[1])
    e2e.mouse_click(session, entry)


def case_firefox_addon_hands_the_page_over(session, binary, work, state):
    if shutil.which("firefox-esr") is None:
        print("   skipped: firefox-esr is not installed")
        return
    program = state.get("program")
    check(program is not None and program.process.poll() is None, "no running instance from the first case")
    pages = state["pages"]
    profile = firefox_profile(work, os.path.join(os.path.dirname(binary), "bookmark.xpi"))
    state["profile"] = profile
    env = dict(session.env, GNOME_ACCESSIBILITY="1")  # its menus on the accessibility bus
    # Remote: the last case hands it a link as a running browser.
    process = browsers.start_firefox(session, profile, pages.url, env=env, remote=True)
    wait_until(lambda: "/" in pages.asked and firefox_windows(session), 60, "Firefox showing the served page")
    firefox = wait_until(lambda: e2e.application(process.pid), 30, "Firefox on the accessibility bus")
    window = firefox_windows(session)[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", window], env=session.env, timeout=10)
    session.screenshot("3-firefox-with-the-page")

    choose_addon_item(session, firefox, 640, 300, "Add page to Tessellink")
    add = wait_for_add(program, pages.url, "Served page", timeout=20)
    time.sleep(0.3)
    session.screenshot("4-add-window-from-the-page-item")
    cancel(program, add)

    # The link item, on the page's link.
    subprocess.run(["xdotool", "windowactivate", "--sync", window], env=session.env, timeout=10)
    link = wait_until(lambda: find(firefox, lambda n: role(n) == "link" and n.name == "Other link"), 10,
                      "the page's link")
    # Right after the window comes forward its parts may still tell no place on the screen.
    e = wait_until(lambda: (lambda e: e if e.x >= 0 and e.y >= 0 and e.width > 0 else None)(
        link.queryComponent().getExtents(0)), 10, "the link's place on the screen")
    choose_addon_item(session, firefox, e.x + e.width // 2, e.y + e.height // 2, "Add link to Tessellink",
                      left_click_first=False)
    add = wait_for_add(program, pages.url + "other?a=1&b=2", "Other link", timeout=20)
    time.sleep(0.3)
    session.screenshot("5-add-window-from-the-link-item")
    cancel(program, add)


def case_bookmark_opens_in_the_open_browser_window(session, binary, work, state):
    if "profile" not in state:
        print("   skipped: no Firefox from the case before")
        return
    program = state["program"]
    pages = state["pages"]
    program.stop()
    # Firefox, the default browser, with the add-on's profile; links reuse the open window.
    data = os.path.join(work, "data")
    with open(os.path.join(data, "Browser.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<BrowserSetting version="1.0"><Browser isDefault="true">'
                "<Path>%s</Path><BrowserName>Firefox ESR</BrowserName><Para>--profile %s</Para></Browser>"
                "</BrowserSetting>\n" % (shutil.which("firefox-esr"), state["profile"]))
    second = pages.url + "second?from=tessellink"
    with open(os.path.join(data, "default.xbel"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<xbel version="1.0"><bookmark href="%s">'
                "<title>Second page</title></bookmark></xbel>\n" % second.replace("&", "&amp;"))
    program = Program(session, binary, data).start()
    state["program"] = program
    window = program.main_window()
    before = firefox_windows(session)
    cell = wait_until(lambda: find(window, lambda n: role(n) in ("table cell", "tree item", "list item")
                                   and n.name == "Second page"), 10, "the bookmark in the list")
    e2e.mouse_click(session, cell)
    e2e.key(XK_Return)  # "Open In default Browser"
    wait_until(lambda: any(p.startswith("/second") for p in pages.asked), 20, "Firefox to ask for the second page")
    time.sleep(1.0)
    after = firefox_windows(session)
    print("   Firefox windows before %d, after %d" % (len(before), len(after)))
    subprocess.run(["xdotool", "windowactivate", "--sync", after[0]], env=session.env, timeout=10)
    time.sleep(0.5)
    session.screenshot("6-second-page-in-the-open-window")
    check(len(after) == len(before), "Firefox opened another window: %d before, %d after" % (len(before), len(after)))
    title = run(session, ["xdotool", "getwindowname", after[0]]).stdout.strip()
    check(title.startswith("Second page"), "the open window shows %r" % title)
    # The control: the same link as a plain start (the new-window setting) gets a window of its own here.
    run(session, [shutil.which("firefox-esr"), pages.url + "second?plain", "--profile", state["profile"]])
    wait_until(lambda: len(firefox_windows(session)) == len(before) + 1, 20, "a new Firefox window for a plain start")


def unpacked_extension_id(folder):
    """Chromium's id of an add-on loaded from a folder: its path's SHA-256, the hex digits as the letters a-p."""
    digest = hashlib.sha256(os.path.realpath(folder).encode()).hexdigest()[:32]
    return "".join(chr(ord("a") + int(c, 16)) for c in digest)


def chromium_profile(work, origin, extension):
    folder = os.path.join(work, "chromium-profile")
    os.makedirs(os.path.join(folder, "Default"))
    # "tslink:" links open without the browser's question each time, as after "Always allow"; the add-on or
    # the page asks, depending on how the browser counts the navigation.
    allowed = {origin: {"tslink": True}, "chrome-extension://" + unpacked_extension_id(extension): {"tslink": True}}
    with open(os.path.join(folder, "Default", "Preferences"), "w") as f:
        json.dump({"protocol_handler": {"allowed_origin_protocol_pairs": allowed}}, f)
    return folder


def case_chromium_extension_hands_the_page_over(session, binary, work, state):
    chromium = shutil.which("chromium")
    if chromium is None:
        print("   skipped: chromium is not installed")
        return
    program = state.get("program")
    check(program is not None and program.process.poll() is None, "no running instance from the first case")
    pages = state["pages"]
    for process_name, process in session.processes:
        if process_name == "firefox":
            session.stop(process)
    extension = os.path.join(os.path.dirname(binary), "tessellink-addon")
    folder = chromium_profile(work, pages.url.rstrip("/"), extension)
    browsers.start_chromium(session, folder, pages.url + "?chromium", extra=["--load-extension=" + extension])
    wait_until(lambda: "/?chromium" in pages.asked, 60, "Chromium showing the served page")
    found = wait_until(lambda: run(session, ["xdotool", "search", "--onlyvisible", "--class", "chromium"]).stdout.split(),
                       20, "Chromium's window")
    subprocess.run(["xdotool", "windowactivate", "--sync", found[-1]], env=session.env, timeout=10)
    time.sleep(3.0)  # the add-on's worker makes the menu items once it has started
    session.screenshot("7-chromium-with-the-page")
    subprocess.run(["xdotool", "mousemove", "300", "250", "click", "1"], env=session.env, check=True, timeout=10)
    time.sleep(0.3)
    subprocess.run(["xdotool", "click", "3"], env=session.env, check=True, timeout=10)
    time.sleep(1.5)
    session.screenshot("8-chromium-context-menu")
    # The page menu ends with the add-ons' items, "View page source" and "Inspect". The pointer leaves the menu
    # first: an item under it would be where the arrow keys start from.
    subprocess.run(["xdotool", "mousemove", "20", "700"], env=session.env, check=True, timeout=10)
    time.sleep(0.3)
    subprocess.run(["xdotool", "key", "Up", "Up", "Up", "Return"], env=session.env, check=True, timeout=10)
    # Chromium hands the link to xdg-open, which takes a few seconds here.
    add = wait_for_add(program, pages.url + "?chromium", "Served page", timeout=30)
    time.sleep(0.3)
    session.screenshot("9-add-window-from-chromium")
    cancel(program, add)


CASES = [
    ("the first run registers with the desktop; xdg-open reaches the instance", case_registered_and_reached_by_xdg_open),
    ("the start-up option writes and removes the autostart entry", case_autostart_on_and_off),
    ("the add-on in Firefox ESR hands the page and a link over", case_firefox_addon_hands_the_page_over),
    ("a bookmark opens in the browser window already open", case_bookmark_opens_in_the_open_browser_window),
    ("the add-on in Chromium hands the page over", case_chromium_extension_hands_the_page_over),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the folder of the tessellink executable")
    parser.add_argument("--artefacts", required=True, help="where screenshots and logs are kept")
    options = parser.parse_args()

    for tool in ("Xvfb", "openbox", "dbus-daemon", "import", "xdotool", "xdg-open", "xdg-mime",
                 "update-mime-database"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed (scripts/setup installs it)" % tool)
            return SKIP
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher") or importlib.util.find_spec("pyatspi") is None:
        print("skipped: the accessibility bus or pyatspi is missing (scripts/setup installs them)")
        return SKIP
    binary = os.path.join(os.path.abspath(options.bin), "tessellink")
    check(os.access(binary, os.X_OK), "no program " + binary)
    check(os.path.exists(os.path.join(options.bin, "bookmark.xpi")), "no bookmark.xpi beside the program")

    shutil.rmtree(options.artefacts, ignore_errors=True)
    os.makedirs(options.artefacts)
    work = tempfile.mkdtemp(prefix="tessellink-addons-e2e-")
    session = e2e.Session(work, options.artefacts)
    pages = browsers.PageServer(page)
    state = {"pages": pages}
    failed = []
    try:
        session.up()
        for name, case in CASES:
            e2e.run_case(session, name, case.__name__, lambda: case(session, binary, work, state), failed)
    finally:
        session.down()
        pages.close()
        shutil.rmtree(work, ignore_errors=True)
    print("screenshots and logs in", options.artefacts)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
