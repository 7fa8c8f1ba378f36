#!/usr/bin/python3
"""The float button end to end: the real tessellink on its own X server with
openbox, a page served on 127.0.0.1 in Firefox ESR and in Chromium (each on a
throw-away profile), and a link of that page dragged with the mouse (xdotool:
press, move, release) onto the float button, which opens "Add new bookmark"
with the link's address and text. Screenshots stay in the artefacts folder.

Every process this script starts is ended before it exits, failed or not.
Exit status: 0 passed, 1 failed, 77 skipped (a tool or both browsers missing).
"""

import argparse
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browsers  # noqa: E402
import desktop_e2e as e2e  # noqa: E402  (the display, the bus and the helpers)
from desktop_e2e import Failure, check, wait_until  # noqa: E402

SKIP = e2e.SKIP
BUTTON_AT = (1100, 500)  # the float button's place, written into form.ini
BUTTON_SIZE = 27
LINK_TEXT = "The dragged link"
PAGE_TITLE = "Float drag page"


def page(path, base):
    if path.startswith("/target"):
        return "<!doctype html><title>Target</title><p>target</p>"
    # One large block link at the top left of the page, easy to grab.
    return ("<!doctype html><html><head><meta charset='utf-8'><title>%s</title><style>"
            "body{margin:0}a{display:block;width:600px;height:320px;line-height:320px;"
            "font-size:36px;text-align:center;background:#fe9}</style></head>"
            "<body><a href='%s/target.html?from=float'>%s</a></body></html>" % (PAGE_TITLE, base, LINK_TEXT))


def xdotool(session, *arguments, check_status=True):
    return browsers.xdotool(session, *arguments, check_status=check_status)


def browser_window(session, timeout=40):
    """The browser's window once it shows the page (its title in the caption)."""
    def found():
        out = xdotool(session, "search", "--onlyvisible", "--name", PAGE_TITLE, check_status=False)
        return out.split()[0] if out else None
    return wait_until(found, timeout, "the browser window showing the page", interval=0.5)


def firefox(session, work, url):
    return browsers.start_firefox(session, browsers.firefox_profile(work), url,
                                  extra=["-width", "900", "-height", "700"])


def chromium(session, work, url):
    return browsers.start_chromium(session, os.path.join(work, "chromium-profile"), url,
                                   extra=["--disable-extensions", "--window-position=0,0", "--window-size=900,700"])


def drag(session, start, end, steps=25):
    """Press on `start`, move there in small steps (the drag protocol needs motion), release."""
    xdotool(session, "mousemove", str(start[0]), str(start[1]))
    time.sleep(0.3)
    xdotool(session, "mousedown", "1")
    time.sleep(0.3)
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i // steps
        y = start[1] + (end[1] - start[1]) * i // steps
        xdotool(session, "mousemove", str(x), str(y))
        time.sleep(0.04)
    # A few moves over the target so that it is told about the drag.
    for dx, dy in ((1, 1), (-1, 0), (0, -1)):
        xdotool(session, "mousemove", str(end[0] + dx), str(end[1] + dy))
        time.sleep(0.15)
    time.sleep(0.4)
    xdotool(session, "mouseup", "1")


def check_button_window(session):
    """Frameless, above the others, kept off the task bar; at its place from form.ini."""
    wid = wait_until(lambda: xdotool(session, "search", "--name", "Tessellink float button", check_status=False),
                     10, "the float button's window").split()[0]
    props = subprocess.run(["xprop", "-id", wid, "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE"], env=session.env,
                           capture_output=True, timeout=10).stdout.decode()
    print("   float button:", " | ".join(line.strip() for line in props.splitlines()))
    check("_NET_WM_STATE_ABOVE" in props, "the float button is not kept above: %s" % props)
    check("_NET_WM_STATE_SKIP_TASKBAR" in props or "_NET_WM_WINDOW_TYPE_UTILITY" in props,
          "the float button would show in the task bar: %s" % props)
    geometry = xdotool(session, "getwindowgeometry", wid)
    print("   float button geometry:", geometry.replace("\n", "; "))
    return wid


def drop_case(session, binary, work, pages, name, start_browser):
    data = os.path.join(work, "data-" + name)
    os.makedirs(data)
    with open(os.path.join(data, "form.ini"), "w") as f:
        f.write("[frmDropBin]\r\nLeft=%d\r\nTop=%d\r\n" % BUTTON_AT)
    session.ensure_window_manager()
    program = e2e.Program(session, binary, data).start()
    browser = None
    try:
        check_button_window(session)
        browser = start_browser(session, work, pages.base + "/")
        wid = browser_window(session)
        xdotool(session, "windowmove", wid, "0", "0")
        xdotool(session, "windowsize", wid, "900", "700")
        xdotool(session, "windowactivate", "--sync", wid, check_status=False)
        time.sleep(1.5)  # the page painted after the resize
        session.screenshot("%s-1-page-and-button" % name)
        # The link block is 600 x 320 at the page's top left; the browser's bars take less than 150 px.
        geometry = xdotool(session, "getwindowgeometry", wid)
        print("   browser window:", geometry.replace("\n", "; "))
        target = (BUTTON_AT[0] + BUTTON_SIZE // 2, BUTTON_AT[1] + BUTTON_SIZE // 2)
        started = time.monotonic()
        drag(session, (300, 300), target)
        add = program.window_named("Add new bookmark", timeout=10)
        print("   Add new bookmark %.2f s after the drag began" % (time.monotonic() - started))
        time.sleep(0.5)
        session.screenshot("%s-2-add-new-bookmark" % name)
        shown = {n.name: e2e.field_text(n) for n in e2e.walk(add)
                 if e2e.role(n) in ("text", "entry") and n.name in ("Title", "Link")}
        print("   Add new bookmark shows:", shown)
        check(shown == {"Title": LINK_TEXT, "Link": pages.base + "/target.html?from=float"},
              "the add window shows %s" % shown)
        log = e2e.read(os.path.join(data, "app.log"))
        check(b"clipboard clear" in log, "the watcher did not take the drop's message:\n" + log.decode())

        # A second start's message goes through the same watcher (its log lines), not over the clipboard.
        second = subprocess.run([binary, "tslink:url=http%3A%2F%2Fexample.org%2Fsecond&title=Second+page"],
                                env=session.env, timeout=10, capture_output=True)
        check(second.returncode == 0, "the second start ended with %d: %s" % (second.returncode, second.stderr))
        wait_until(lambda: e2e.read(os.path.join(data, "app.log")).count(b"bookmarkex form destroy") == 2, 5,
                   "the watcher's lines for the second start's message")
        time.sleep(0.3)
        shown = {n.name: e2e.field_text(n) for n in e2e.walk(add)
                 if e2e.role(n) in ("text", "entry") and n.name in ("Title", "Link")}
        check(shown == {"Title": "Second page", "Link": "http://example.org/second"},
              "after the second start the add window shows %s" % shown)
        session.screenshot("%s-3-second-start" % name)
    finally:
        if browser is not None:
            session.stop(browser)
        program.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the folder of the tessellink executable")
    parser.add_argument("--artefacts", required=True, help="where screenshots and logs are kept")
    parser.add_argument("--browser", action="append", choices=("firefox", "chromium"),
                        help="only these browsers (default: both that are installed)")
    options = parser.parse_args()

    for tool in ("Xvfb", "openbox", "dbus-daemon", "import", "xdotool", "xprop"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed (scripts/setup installs it)" % tool)
            return SKIP
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher") or importlib.util.find_spec("pyatspi") is None:
        print("skipped: at-spi2-core or python3-pyatspi is not installed (scripts/setup installs them)")
        return SKIP
    chosen = []
    for name, program, start in (("firefox", "firefox-esr", firefox), ("chromium", "chromium", chromium)):
        if options.browser and name not in options.browser:
            continue
        if shutil.which(program) is None:
            print("-- %s is not installed; its case is left out" % program)
            continue
        chosen.append((name, start))
    if not chosen:
        print("skipped: neither firefox-esr nor chromium is installed (scripts/setup installs them)")
        return SKIP
    binary = os.path.join(options.bin, "tessellink")
    check(os.access(binary, os.X_OK), "no program " + binary)

    shutil.rmtree(options.artefacts, ignore_errors=True)
    os.makedirs(options.artefacts)
    work = tempfile.mkdtemp(prefix="tessellink-float-e2e-")
    session = e2e.Session(work, options.artefacts)
    pages = browsers.PageServer(page)
    failed = []
    try:
        session.up()
        for name, start in chosen:
            e2e.run_case(session, "a link dragged from %s onto the float button" % name, name,
                         lambda: drop_case(session, binary, work, pages, name, start), failed)
    finally:
        session.down()
        pages.close()
        shutil.rmtree(work, ignore_errors=True)
    print("screenshots and logs in", options.artefacts)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
