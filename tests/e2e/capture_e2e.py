#!/usr/bin/python3
"""Page capture end to end: the real tessellink on its own X server with
openbox and trayer as the tray, Firefox ESR (throw-away profile) and Chromium
(throw-away user-data folder) each showing a page served on 127.0.0.1. The
add-bookmark hotkey, sent with xdotool, opens "Add new bookmark" with the
page's title and address; the silent hotkey appends the page to the bookmark
file; a click on the capture tray icon captures the browser in front.

With --bench N, the time from the hotkey's release to the add window showing
the page is measured N times with Firefox and the median printed.

Every process this script starts is ended before it exits, failed or not.
Exit status: 0 passed, 1 failed, 77 skipped (a tool or browser is missing).
"""

import argparse
import importlib.util
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browsers  # noqa: E402
import desktop_e2e as e2e  # noqa: E402
from browsers import xdotool  # noqa: E402
from desktop_e2e import Failure, check, wait_until  # noqa: E402

SKIP = 77
# Ctrl+Alt+B and Ctrl+Alt+N in the stored coding (Windows key code, 0x4000 Ctrl, 0x8000 Alt).
ADD_HOTKEY = 0x42 | 0x4000 | 0x8000
QUIET_HOTKEY = 0x4E | 0x4000 | 0x8000
PAGE_TITLE = "Capture test page"



def page(path, base):
    return ("<html><head><title>%s</title></head><body><h1>%s</h1><p>%s</p></body></html>"
            % (PAGE_TITLE, PAGE_TITLE, path))


def browser_window(session, browser):
    """The browser's window once its caption shows the page."""
    brand = "firefox" if browser.startswith("firefox") else "chromium"

    def found():
        for w in xdotool(session, "search", "--name", PAGE_TITLE).split():
            if brand in xdotool(session, "getwindowname", w).lower():
                return w
        return None
    return wait_until(found, 60, "%s showing the page" % browser, interval=0.3)


def bring_to_front(session, window):
    xdotool(session, "windowactivate", "--sync", window)
    wait_until(lambda: xdotool(session, "getactivewindow").strip() == window, 5, "the browser in front")
    time.sleep(0.2)


def add_window_fields(program, timeout=10):
    add = program.window_named("Add new bookmark", timeout=timeout)
    return add, {n.name: e2e.field_text(n) for n in e2e.walk(add)
                 if e2e.role(n) in ("text", "entry") and n.name in ("Title", "Link")}


def wait_for_page_in_add_window(program, address, timeout=20):
    """The add window showing the page: its title and address."""
    def shown():
        # The accessibility tree changes under the walk while the window fills: ask again.
        try:
            add, fields = add_window_fields(program, timeout=0.1)
            if not add.getState().contains(e2e.atspi().STATE_SHOWING):
                return None
        except Exception:
            return None
        return add if fields == {"Title": PAGE_TITLE, "Link": address} else None
    try:
        return wait_until(shown, timeout, "Add new bookmark showing %s" % address, interval=0.02)
    except Failure:
        fields = None
        try:
            fields = add_window_fields(program, timeout=0.1)[1]
        except Failure:
            pass
        raise Failure("Add new bookmark did not show %r / %r; it shows %s" % (PAGE_TITLE, address, fields))


def close_add_window(program, add):
    cancel = e2e.find(add, lambda n: e2e.role(n) == "push button" and e2e.plain(n.name) == "Cancel")
    check(cancel is not None, "no Cancel in the add window")
    e2e.click(cancel)
    wait_until(lambda: not add.getState().contains(e2e.atspi().STATE_SHOWING), 5, "the add window to close")


def tray_icons(session):
    """The program's icons in trayer's panel, in the order the program made them (main, capture, silent)."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=session.env, capture_output=True, text=True,
                          timeout=20).stdout
    icons = []
    for line in tree.splitlines():
        parts = line.split()
        # An embedded icon: the program's class, icon-sized, placed inside the panel.
        if '("tessellink" "Tessellink")' in line and any(p.startswith("22x22+") for p in parts):
            x, y = [int(v) for v in parts[-1].lstrip("+").split("+")]
            icons.append((int(parts[0], 16), x, y))
    return [(x, y) for _, x, y in sorted(icons)]


def start_browser(session, name, url, work):
    if name == "firefox-esr":
        return browsers.start_firefox(session, browsers.firefox_profile(work), url, name=name, extra=["--new-instance"])
    return browsers.start_chromium(session, os.path.join(work, "chromium-data"), url, name=name,
                                   extra=["--new-window"])


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def capture_cases(session, program, data, browser, base, shots, with_options=False):
    window = browser_window(session, browser)
    print("   %s window %s: %r" % (browser, window, xdotool(session, "getwindowname", window).strip()))

    # The add-bookmark hotkey.
    bring_to_front(session, window)
    session.screenshot("%s-1-before-hotkey" % shots)
    xdotool(session, "key", "ctrl+alt+b")
    add = wait_for_page_in_add_window(program, base)
    time.sleep(0.3)
    session.screenshot("%s-2-add-window-from-hotkey" % shots)
    close_add_window(program, add)

    # The silent hotkey: the page joins the bookmark file at once.
    xbel = os.path.join(data, "default.xbel")
    before = read(xbel).count(base.encode())
    bring_to_front(session, window)
    xdotool(session, "key", "ctrl+alt+n")
    wait_until(lambda: read(xbel).count(base.encode()) == before + 1, 10, "the page added to default.xbel")
    check(("<title>%s</title>" % PAGE_TITLE).encode() in read(xbel), "the title is not in default.xbel")
    time.sleep(0.3)
    session.screenshot("%s-3-after-silent-hotkey" % shots)
    xdotool(session, "key", "Escape")  # the address bar's list stays open after the copy

    # A click on the capture tray icon captures the browser in front.
    icons = tray_icons(session)
    check(len(icons) == 3, "the tray shows %d icons of the program, not 3: %s" % (len(icons), icons))
    bring_to_front(session, window)
    x, y = icons[1]
    xdotool(session, "mousemove", str(x + 11), str(y + 11), "click", "1")
    add = wait_for_page_in_add_window(program, base)
    time.sleep(0.3)
    session.screenshot("%s-4-add-window-from-tray" % shots)
    close_add_window(program, add)
    if with_options:
        hotkeys_off_while_options_are_open(session, program, data, window, base)


def hotkeys_off_while_options_are_open(session, program, data, browser_window_id, base):
    """The hotkeys do nothing while the options dialog is open and work again once it closed."""
    main = program.main_window()
    xdotool(session, "windowactivate", "--sync", xdotool(session, "search", "--name", "^Tessellink-").split()[0])
    e2e.choose_from_menu_bar(session, main, "Tools", "Options...")
    dialog = program.window_named("Option", timeout=10)
    time.sleep(0.5)
    log = os.path.join(data, "app.log")
    copies = read(log).count(b"ctrl c pressed")
    xdotool(session, "key", "ctrl+alt+b")
    time.sleep(2)
    session.screenshot("options-open-hotkey-pressed")
    check(read(log).count(b"ctrl c pressed") == copies, "a capture ran while the options dialog was open")
    check(not any((w.name or "") == "Add new bookmark" and w.getState().contains(e2e.atspi().STATE_SHOWING)
                  for w in e2e.top_windows(program.app)), "the add window opened while the options were open")
    e2e.close_dialog(dialog)
    wait_until(lambda: not dialog.getState().contains(e2e.atspi().STATE_SHOWING), 5, "the options dialog to close")
    bring_to_front(session, browser_window_id)
    xdotool(session, "key", "ctrl+alt+b")
    add = wait_for_page_in_add_window(program, base)
    close_add_window(program, add)


def write_settings(data):
    os.makedirs(data)
    with open(os.path.join(data, "AppSetting.xml"), "w") as f:
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<AppSetting><HotKey>0</HotKey>"
                "<AddBookmarkHotkey>%d</AddBookmarkHotkey><AddBookmarkHotkey2>%d</AddBookmarkHotkey2>"
                "</AppSetting>\r\n" % (ADD_HOTKEY, QUIET_HOTKEY))


def bench(session, program, browser, base, rounds):
    window = browser_window(session, browser)
    times = []
    for i in range(rounds):
        bring_to_front(session, window)
        started = time.monotonic()
        xdotool(session, "key", "ctrl+alt+b")  # returns once the keys are pressed and released
        add = wait_for_page_in_add_window(program, base)
        times.append(time.monotonic() - started)
        close_add_window(program, add)
        xdotool(session, "key", "Escape")
    print("capture from the hotkey's release to the add window showing the page, %s, %d rounds: "
          "median %.3f s, min %.3f s, max %.3f s" % (browser, rounds, statistics.median(times), min(times),
                                                     max(times)))
    print("   each: " + ", ".join("%.3f" % t for t in times))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the folder of the tessellink executable")
    parser.add_argument("--artefacts", required=True, help="where screenshots and logs are kept")
    parser.add_argument("--browser", action="append", help="firefox-esr or chromium (default both)")
    parser.add_argument("--bench", type=int, default=0, help="measure N captures instead of the cases")
    options = parser.parse_args()

    for tool in ("Xvfb", "openbox", "dbus-daemon", "import", "xdotool", "trayer", "xwininfo"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed (scripts/setup installs it)" % tool)
            return SKIP
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher") or importlib.util.find_spec("pyatspi") is None:
        print("skipped: the accessibility bus or pyatspi is missing (scripts/setup installs them)")
        return SKIP
    chosen = options.browser or ["firefox-esr", "chromium"]
    missing = [b for b in chosen if shutil.which(b) is None]
    if missing:
        print("skipped: %s not installed (scripts/setup installs them)" % ", ".join(missing))
        return SKIP
    binary = os.path.join(options.bin, "tessellink")
    check(os.access(binary, os.X_OK), "no program " + binary)

    shutil.rmtree(options.artefacts, ignore_errors=True)
    os.makedirs(options.artefacts)
    work = tempfile.mkdtemp(prefix="tessellink-capture-")
    server = browsers.PageServer(page)
    session = e2e.Session(work, options.artefacts)
    failed = []
    try:
        session.up()
        session.start("trayer", ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                 "--height", "24", "--SetDockType", "true"],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: xdotool(session, "search", "--class", "trayer").strip(), 10, "trayer")
        data = os.path.join(work, "data")
        write_settings(data)
        program = e2e.Program(session, binary, data).start()
        for browser in chosen:
            base = "%s/%s" % (server.base, browser)

            def case(browser=browser, base=base):
                process = start_browser(session, browser, base, work)
                try:
                    if options.bench:
                        bench(session, program, browser, base, options.bench)
                    else:
                        capture_cases(session, program, data, browser, base, browser,
                                      with_options=browser == chosen[0])
                finally:
                    session.stop(process)
            e2e.run_case(session, browser, browser, case, failed)
        program.stop()
    finally:
        session.down()
        server.close()
        if os.path.exists(os.path.join(work, "data", "app.log")):
            shutil.copy(os.path.join(work, "data", "app.log"), options.artefacts)
        shutil.rmtree(work, ignore_errors=True)
    print("screenshots and logs in", options.artefacts)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
