#!/usr/bin/python3
"""The desktop program end to end: the real tessellink on its own X server
(Xvfb) with a window manager (openbox), found and driven through the
accessibility bus (AT-SPI) of a private D-Bus session; the files it writes are
checked afterwards. Screenshots of every case stay in the artefacts folder.

Every process this script starts is ended before it exits, failed or not.
Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing).
"""

import argparse
import importlib.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
from xml.etree import ElementTree

SKIP = 77
HAND_OVER_LIMIT = 2.0  # seconds a second start may take


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(predicate, timeout, what, interval=0.1):
    """Polls `predicate` until it gives a true value. The accessibility tree changes under a walk (a window
    closing while its role is read): an exception counts as "not yet" and is named if time runs out."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
        except Failure:
            raise
        except Exception as e:  # noqa: BLE001
            value, last_error = None, e
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure("timed out after %.1f s waiting for %s%s" % (
                timeout, what, "" if last_error is None else " (last error: %r)" % last_error))
        time.sleep(interval)


def run_case(session, title, shot, case, failed):
    """Runs one case with a window manager up: its time when it passes; a screenshot, the trace and `title`
    added to `failed` when it does not."""
    print("-- " + title)
    started = time.monotonic()
    try:
        session.ensure_window_manager()
        case()
        print("   passed (%.1f s)" % (time.monotonic() - started))
    except Exception as e:  # noqa: BLE001
        session.screenshot("failed-" + shot)
        traceback.print_exc()
        failed.append(title)
        print("   FAILED: %s" % e)


class Session:
    """Xvfb, a D-Bus session with the accessibility bus, openbox; torn down in reverse."""

    def __init__(self, work, artefacts):
        self.work = work
        self.artefacts = artefacts
        self.processes = []  # (name, Popen), in start order
        self.env = None

    def start(self, name, argv, env=None, **kwargs):
        process = subprocess.Popen(argv, env=env if env is not None else self.env, stdin=subprocess.DEVNULL,
                                   start_new_session=True, **kwargs)
        self.processes.append((name, process))
        return process

    def up(self):
        home = os.path.join(self.work, "home")
        runtime = os.path.join(self.work, "run")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "LANG": "C.UTF-8",
        }
        # Xvfb picks a free display itself and tells its number on a pipe.
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.artefacts, "xvfb.log"), "wb")
        self.start("Xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                   env=env, pass_fds=(write_end,), stdout=log, stderr=log)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n"):
            check(time.monotonic() < deadline, "Xvfb did not tell its display")
            chunk = os.read(read_end, 16)
            check(chunk, "Xvfb ended before it told its display")
            number += chunk
        os.close(read_end)
        env["DISPLAY"] = ":" + number.decode().strip()
        print("display", env["DISPLAY"])

        bus = self.start("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                         stdout=subprocess.PIPE, stderr=open(os.path.join(self.artefacts, "dbus.log"), "wb"))
        address = bus.stdout.readline().decode().strip()
        check(address, "dbus-daemon gave no address")
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        # The accessibility bus and its registry, on this session only.
        self.start("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.start("openbox", ["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                   stderr=open(os.path.join(self.artefacts, "openbox.log"), "ab"))
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_ACCESSIBILITY"] = "1"
        self.env = env
        # pyatspi reads the session's address when it is imported.
        os.environ.update(env)
        self.ensure_window_manager()

    def window_manager_running(self):
        """Whether a window manager has taken the screen (it names itself on the root window)."""
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
                             timeout=10).stdout.decode()
        return "window id" in out

    def ensure_window_manager(self):
        """Activation, stacking and placement are openbox's: wait for it to take the screen, and start it again
        if it has ended (its log says why)."""
        for _ in range(2):
            try:
                wait_until(self.window_manager_running, 10, "openbox to manage the screen", interval=0.2)
                return
            except Failure:
                for name, process in self.processes:
                    if name == "openbox" and process.poll() is not None:
                        print("   openbox ended with %s; starting it again" % process.returncode)
                self.start("openbox", ["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                           stderr=open(os.path.join(self.artefacts, "openbox.log"), "ab"))
        raise Failure("no window manager runs on the display")

    def screenshot(self, name):
        path = os.path.join(self.artefacts, name + ".png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=False, timeout=20,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path

    def stop(self, process, timeout=5):
        if process.poll() is not None:
            return
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()

    def down(self):
        for _, process in reversed(self.processes):
            self.stop(process)
        self.processes.clear()


# ---------------------------------------------------------------- the accessibility tree

def atspi():
    import pyatspi  # after the session's environment is set
    return pyatspi


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def walk(node, depth=0, limit=40):
    if node is None or depth > limit:
        return
    yield node
    for child in children(node):
        yield from walk(child, depth + 1, limit)


def application(pid):
    desktop = atspi().Registry.getDesktop(0)
    for app in children(desktop):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def find(root, predicate):
    for node in walk(root):
        try:
            if predicate(node):
                return node
        except Exception:
            continue
    return None


def role(node):
    return node.getRoleName()


def texts_of(node):
    """The names and texts of a node and everything in it (labels of a message box)."""
    found = []
    for n in walk(node):
        try:
            found.append(n.name or "")
            text = n.queryText()
            found.append(text.getText(0, text.characterCount))
        except Exception:
            pass
    return found


def click(node):
    """The press action of a button, as a mouse click does it."""
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for wanted in ("press", "click", "activate", "toggle"):
        if wanted in [n.lower() for n in names]:
            action.doAction([n.lower() for n in names].index(wanted))
            return
    raise Failure("no press action among %s" % names)


def top_windows(app):
    return [w for w in children(app) if w is not None]


def key(sym):
    """Presses and releases a key given by its X keysym value."""
    pyatspi = atspi()
    pyatspi.Registry.generateKeyboardEvent(sym, None, pyatspi.KEY_SYM)
    time.sleep(0.05)


def type_text(text):
    pyatspi = atspi()
    for ch in text:
        pyatspi.Registry.generateKeyboardEvent(ord(ch), None, pyatspi.KEY_SYM)
        time.sleep(0.01)


XK_Return = 0xFF0D
XK_Escape = 0xFF1B
XK_Insert = 0xFF63
XK_Tab = 0xFF09


# ---------------------------------------------------------------- the program

class Program:
    def __init__(self, session, binary, data):
        self.session = session
        self.binary = binary
        self.data = data
        self.process = None

    def start(self, *arguments):
        out = open(os.path.join(self.session.artefacts, "tessellink-%d.log" % len(self.session.processes)), "wb")
        started = time.monotonic()
        self.process = self.session.start("tessellink", [self.binary, "--data-folder", self.data, *arguments],
                                          stdout=out, stderr=out)
        self.app = wait_until(lambda: self.process.poll() is None and application(self.process.pid), 20,
                              "tessellink on the accessibility bus")
        # A first run asks for the synchronisation account before the window shows.
        first = wait_until(lambda: next((w for w in top_windows(self.app) if (w.name or "") == "Account"
                                         or ("Tessellink" in (w.name or "") and role(w) == "frame")), None), 20,
                           "the account wizard or the main window")
        if first.name == "Account":
            self.first_run_account(first)
        self.main_window()
        print("   the window was on the accessibility bus %.2f s after the start" % (time.monotonic() - started))
        return self

    def first_run_account(self, wizard):
        time.sleep(0.3)
        self.session.screenshot("first-run-account-%d" % len(self.session.processes))
        unnamed = unnamed_controls(wizard)
        check(not unnamed, "controls without an accessible name in the account wizard: %s" % unnamed)
        close_dialog(wizard)

    def main_window(self):
        return wait_until(lambda: next((w for w in top_windows(self.app) if "Tessellink" in (w.name or "")
                                        and role(w) == "frame"), None), 10, "the main window")

    def window_named(self, name, timeout=10):
        return wait_until(lambda: next((w for w in top_windows(self.app) if (w.name or "") == name), None), timeout,
                          "a window named " + repr(name))

    def dialog_with_text(self, text, timeout=10):
        def found():
            for w in top_windows(self.app):
                if role(w) in ("dialog", "alert") and any(text in t for t in texts_of(w)):
                    return w
            return None
        return wait_until(found, timeout, "a message box saying " + repr(text))

    def stop(self):
        if self.process is not None:
            self.session.stop(self.process)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def case_second_start_hands_over(session, binary, work):
    data = os.path.join(work, "data-handover")
    program = Program(session, binary, data).start()
    window = program.main_window()
    session.screenshot("1-first-start")
    check(os.path.exists(os.path.join(data, "AppSetting.xml")), "the first run wrote no AppSetting.xml")
    check(os.path.exists(os.path.join(data, "Browser.xml")), "the first run wrote no Browser.xml")

    started = time.monotonic()
    second = subprocess.run([binary, "tslink:url=http%3A%2F%2Fexample.org%2Fpage&title=Example+page"],
                            env=session.env, timeout=10, capture_output=True)
    took = time.monotonic() - started
    print("second start: exit status %d after %.3f s" % (second.returncode, took))
    check(second.returncode == 0, "the second start ended with %d: %s" % (second.returncode, second.stderr))
    check(took < HAND_OVER_LIMIT, "the second start took %.2f s" % took)
    wait_until(lambda: b"hand-over: add http://example.org/page" in read(os.path.join(data, "app.log")), 5,
               "the hand-over in the instance's log")
    check(program.process.poll() is None, "the instance ended")
    time.sleep(0.5)
    session.screenshot("2-after-hand-over")
    names = [(role(w), w.name) for w in top_windows(program.app)]
    print("windows after the hand-over:", names)
    add = program.window_named("Add new bookmark", timeout=5)
    shown = {n.name: field_text(n) for n in walk(add) if role(n) in ("text", "entry") and n.name in ("Title", "Link")}
    print("Add new bookmark shows:", shown)
    check(shown == {"Title": "Example page", "Link": "http://example.org/page"}, "the add window shows %s" % shown)
    unnamed = unnamed_controls(add)
    check(not unnamed, "controls without an accessible name in the add window: %s" % unnamed)
    cancel = find(add, lambda n: role(n) == "push button" and (n.name or "").replace("&", "") == "Cancel")
    check(cancel is not None, "no Cancel in the add window")
    click(cancel)

    # The browser tool bar: one button per entry of Browser.xml; a click makes it the default.
    toolbar = find(window, lambda n: role(n) == "tool bar" and n.name == "Browsers")
    check(toolbar is not None, "no browser tool bar")
    # Qt's overflow button ("More browsers") is no browser.
    buttons = [n for n in walk(toolbar)
               if role(n) in ("push button", "toggle button", "check box") and n.name and n.name != "More browsers"]
    print("browser buttons:", [(role(b), b.name) for b in buttons])
    listed = read(os.path.join(data, "Browser.xml")).count(b"<Browser ")
    check(len(buttons) == listed, "%d buttons for %d browsers" % (len(buttons), listed))
    if len(buttons) >= 2:
        click(buttons[-1])
        def last_is_default():
            text = read(os.path.join(data, "Browser.xml")).decode()
            marks = [part.split('"')[1] for part in text.split("isDefault=")[1:]]
            return marks[-1] == "true" and marks.count("true") == 1
        wait_until(last_is_default, 5, "the last browser to become the default in Browser.xml")
        session.screenshot("2b-browser-chosen")
    program.stop()


def field_text(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def type_into(field, text):
    """Focuses the field and types the text as key presses."""
    field.queryComponent().grabFocus()
    wait_until(lambda: field.getState().contains(atspi().STATE_FOCUSED), 5, "the focus in " + repr(field.name))
    atspi().Registry.generateKeyboardEvent(0, text, atspi().KEY_STRING)
    wait_until(lambda: field_text(field) == text, 5,
               "%r in %r (it holds %r)" % (text, field.name, field_text(field)))


# What a screen reader user reaches and must hear a name for.
SPOKEN_ROLES = ("push button", "toggle button", "check box", "radio button", "text", "entry", "combo box", "tree",
                "tree table", "table", "list", "page tab", "page tab list", "menu", "menu item", "tool bar",
                "spin button", "slider", "progress bar", "status bar", "label")


def says_nothing(node):
    """An empty label (a wizard's unused logo, a spacer): a screen reader passes it by."""
    try:
        return node.queryText().characterCount == 0
    except Exception:
        return True


def unnamed_controls(root):
    """The roles of the controls without a name, each with its parent's name."""
    found = set()
    for n in walk(root):
        if role(n) in SPOKEN_ROLES and not n.name and not (role(n) == "label" and says_nothing(n)):
            parent = n.parent
            found.add("%s in %s %r" % (role(n), role(parent) if parent else "-", parent.name if parent else ""))
    return sorted(found)


def case_add_bookmark_with_insert(session, binary, work):
    data = os.path.join(work, "data-insert")
    program = Program(session, binary, data).start()
    window = program.main_window()
    unnamed = unnamed_controls(window)
    check(not unnamed, "controls without an accessible name in the main window: %s" % unnamed)
    # The key goes to the window that has the keyboard.
    wait_until(lambda: window.getState().contains(atspi().STATE_ACTIVE), 10, "the main window to be active")
    session.screenshot("3-window-before-insert")
    key(XK_Insert)
    # Insert is the new-bookmark command: the "Bookmark" editor.
    dialog = program.window_named("Bookmark", timeout=10)
    fields = {n.name: n for n in walk(dialog) if role(n) in ("text", "entry") and n.name in ("Title", "Link")}
    check(set(fields) == {"Title", "Link"}, "the dialog's fields: %s" % sorted(fields))
    unnamed = unnamed_controls(dialog)
    check(not unnamed, "controls without an accessible name in the editor: %s" % unnamed)
    type_into(fields["Title"], "Example page")
    type_into(fields["Link"], "http://example.org/inserted")
    session.screenshot("4-add-new-bookmark-filled")
    key(XK_Return)
    xbel = os.path.join(data, "default.xbel")
    wait_until(lambda: os.path.exists(xbel) and b"http://example.org/inserted" in read(xbel), 10,
               "the bookmark in default.xbel")
    check(b"<title>Example page</title>" in read(xbel), "the title is not in default.xbel")
    record = os.path.join(data, "FileInfo.xml")

    def versions():
        # The record is written just after the bookmark file.
        try:
            root = ElementTree.fromstring(read(record))
            return root.findtext("Local/version"), root.findtext("Download/version")
        except (OSError, ElementTree.ParseError):
            return None, None

    def local_change_marked():
        local, downloaded = versions()
        return local is not None and downloaded is not None and int(local) == int(downloaded) + 1

    try:
        wait_until(local_change_marked, 5, "FileInfo.xml to show the local change")
    finally:
        print("FileInfo.xml after the insert: Local %s, Download %s" % versions())
    wait_until(lambda: not any((w.name or "") == "Bookmark" for w in top_windows(program.app)), 5,
               "the dialog to close")
    time.sleep(0.3)
    session.screenshot("5-after-insert")
    program.stop()


def mouse_click(session, node):
    """A left click in the middle of the node, as the user's mouse gives it."""
    e = node.queryComponent().getExtents(0)
    check(e.width > 0 and e.height > 0, "%r is not on the screen" % node.name)
    subprocess.run(["xdotool", "mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2), "click", "1"],
                   env=session.env, check=True, timeout=10)


def plain(name):
    return (name or "").replace("&", "")


def choose_from_menu_bar(session, window, menu, item):
    """Opens a menu of the menu bar and picks an item, with the mouse."""
    bar = find(window, lambda n: role(n) == "menu bar")
    check(bar is not None, "no menu bar")
    title = next((c for c in children(bar) if plain(c.name) == menu), None)
    check(title is not None, "no menu %r" % menu)
    mouse_click(session, title)
    entry = wait_until(lambda: find(title, lambda n: role(n) == "menu item" and plain(n.name) == item
                                    and n.getState().contains(atspi().STATE_SHOWING)), 5,
                       "%s > %s on the screen" % (menu, item))
    check(entry.getState().contains(atspi().STATE_ENABLED), "%s > %s is off" % (menu, item))
    mouse_click(session, entry)


def close_dialog(dialog):
    """Cancel where the window has one (a wizard, a dialog), else Escape."""
    for caption in ("Cancel", "Close"):
        button = find(dialog, lambda n: role(n) == "push button" and plain(n.name) == caption
                      and n.getState().contains(atspi().STATE_SHOWING))
        if button is not None:
            click(button)
            return
    key(XK_Escape)


# Each dialog as the user opens it: menu, item, the window's name, the screenshot.
DIALOGS = [
    ("File", "Import ...", "Import Wizard", "import"),
    ("File", "Export...", "ExportForm", "export"),
    ("Edit", "Search", "Search", "search"),
    ("View", "Columns...", "Columns", "columns"),
    ("Tools", "Check Dead Link...", "Scan for dead links", "dead-links"),
    ("Tools", "Check Duplicate Bookmark...", "Scan for duplicates", "duplicates"),
    ("Tools", "Account Wizard...", "Account", "account"),
    ("Tools", "Options...", "Option", "options"),
]


# A small library for the dialogs to show: tags for the cloud, a link twice
# for the duplicate scan, addresses on this machine that refuse at once.
DIALOGS_XBEL = """<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0">
  <folder added="2026-12-01"><title>Reading</title>
    <bookmark href="http://127.0.0.1:9/news" added="2026-12-01"><title>News</title>
      <info><metadata owner="http://www.tessellink.net/xbel/tags">news daily</metadata></info></bookmark>
    <bookmark href="http://127.0.0.1:9/paper" added="2026-12-02"><title>Paper</title>
      <info><metadata owner="http://www.tessellink.net/xbel/tags">news science</metadata></info></bookmark>
  </folder>
  <bookmark href="http://127.0.0.1:9/news" added="2026-12-03"><title>News again</title></bookmark>
  <bookmark href="http://127.0.0.1:9/caf%C3%A9" added="2026-12-04"><title>Caf\u00e9 &amp; more</title>
    <info><metadata owner="http://www.tessellink.net/xbel/tags">caf\u00e9 C# science [Hot]</metadata></info></bookmark>
</xbel>
"""


def case_every_dialog_from_its_menu(session, binary, work):
    data = os.path.join(work, "data-dialogs")
    os.makedirs(data)
    xbel = os.path.join(data, "default.xbel")
    with open(xbel, "w", encoding="utf-8") as f:
        f.write(DIALOGS_XBEL)
    with open(os.path.join(data, "AppSetting.xml"), "w") as f:
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<AppSetting><DefaultFile>%s</DefaultFile>"
                "</AppSetting>\r\n" % xbel)
    # The files the program ships beside itself, as an installed data folder has them.
    for name in ("bookmark.ini", "export.ini", "firefoxheader.txt", "tagcloudheader.htm", "privacy.txt"):
        shutil.copy(os.path.join(os.path.dirname(binary), name), data)
    program = Program(session, binary, data).start()
    window = program.main_window()
    wait_until(lambda: window.getState().contains(atspi().STATE_ACTIVE), 10, "the main window to be active")
    for menu, item, name, shot in DIALOGS:
        print("   %s > %s" % (menu, item))
        choose_from_menu_bar(session, window, menu, item)
        dialog = program.window_named(name, timeout=10)
        time.sleep(0.4)  # drawn, not only mapped
        session.screenshot("dialog-" + shot)
        unnamed = unnamed_controls(dialog)
        check(not unnamed, "controls without an accessible name in %r: %s" % (name, unnamed))
        close_dialog(dialog)
        # A dialog the window keeps for next time stays on the bus, hidden.
        wait_until(lambda: not any((w.name or "") == name and w.getState().contains(atspi().STATE_SHOWING)
                                   for w in top_windows(program.app)), 10, "%r to close" % name)
    # The tag cloud is a page of the navigation bar, not a dialog.
    tab = find(window, lambda n: role(n) == "page tab" and plain(n.name) == "Tag Cloud")
    check(tab is not None, "no Tag Cloud tab")
    mouse_click(session, tab)
    def cloud_shown():
        # The page lists every tag in one text; the tag list has a row each.
        for n in walk(window):
            try:
                if n.getState().contains(atspi().STATE_SHOWING):
                    text = n.queryText()
                    page = text.getText(0, text.characterCount)
                    if "daily" in page and "science" in page:
                        return True
            except Exception:
                continue
        return False
    wait_until(cloud_shown, 5, "the tag cloud to show the tags")
    time.sleep(0.5)
    session.screenshot("tag-cloud")
    unnamed = unnamed_controls(window)
    check(not unnamed, "controls without an accessible name beside the tag cloud: %s" % unnamed)
    program.stop()


def case_default_file_that_does_not_load(session, binary, work):
    data = os.path.join(work, "data-broken")
    os.makedirs(data)
    broken = b"<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"><folder><title>cut short"
    xbel = os.path.join(data, "default.xbel")
    with open(xbel, "wb") as f:
        f.write(broken)
    with open(os.path.join(data, "AppSetting.xml"), "w") as f:
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<AppSetting><DefaultFile>%s</DefaultFile>"
                "</AppSetting>\r\n" % xbel)
    program = Program(session, binary, data).start()
    box = program.dialog_with_text("Cannot open default bookmark file.")
    time.sleep(0.3)
    session.screenshot("6-cannot-open-default-file")
    ok = find(box, lambda n: role(n) == "push button" and (n.name or "").replace("&", "") in ("OK", "Ok"))
    if ok is not None:
        ok.queryAction().doAction(0)
    else:
        key(XK_Return)
    wait_until(lambda: not any(role(w) in ("dialog", "alert") for w in top_windows(program.app)), 5,
               "the message box to close")
    program.main_window()
    session.screenshot("7-window-without-a-file")
    program.stop()
    check(read(xbel) == broken, "the default file was changed")


CASES = [
    ("a second start hands its tslink: link over and ends", case_second_start_hands_over, None),
    ("a default file that does not load", case_default_file_that_does_not_load, None),
    ("Insert adds a bookmark", case_add_bookmark_with_insert, "add"),
    ("every dialog opens from its menu", case_every_dialog_from_its_menu, "dialogs"),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the folder of the tessellink executable")
    parser.add_argument("--artefacts", required=True, help="where screenshots and logs are kept")
    parser.add_argument("--without", action="append", default=[], help="leave out cases of this group")
    options = parser.parse_args()

    for tool in ("Xvfb", "openbox", "dbus-daemon", "import"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed (scripts/setup installs it)" % tool)
            return SKIP
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        print("skipped: at-spi-bus-launcher is not installed (scripts/setup installs at-spi2-core)")
        return SKIP
    # Only looked for here: imported once the private session's bus is set.
    if importlib.util.find_spec("pyatspi") is None:
        print("skipped: python3-pyatspi is not installed (scripts/setup installs it)")
        return SKIP
    binary = os.path.join(options.bin, "tessellink")
    check(os.access(binary, os.X_OK), "no program " + binary)

    shutil.rmtree(options.artefacts, ignore_errors=True)
    os.makedirs(options.artefacts)
    work = tempfile.mkdtemp(prefix="tessellink-e2e-")
    session = Session(work, options.artefacts)
    failed = []
    try:
        session.up()
        for name, case, group in CASES:
            if group in options.without:
                print("-- left out:", name)
                continue
            run_case(session, name, case.__name__, lambda: case(session, binary, work), failed)
            # One instance per user: the next case starts its own.
            for process_name, process in session.processes:
                if process_name == "tessellink":
                    session.stop(process)
    finally:
        session.down()
        shutil.rmtree(work, ignore_errors=True)
    print("screenshots and logs in", options.artefacts)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
