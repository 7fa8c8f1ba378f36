"""Real browsers for the end-to-end scripts: pages served on 127.0.0.1, and
Firefox ESR and Chromium started on the test's display with throw-away
profiles that skip every first-run page, question and update."""

import http.server
import json
import os
import subprocess
import threading

from desktop_e2e import Failure

# What every throw-away Firefox profile sets; a script adds its own on top.
FIREFOX_PREFS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "startup.homepage_welcome_url": "",
    "startup.homepage_welcome_url.additional": "",
    "browser.aboutwelcome.enabled": False,
    "trailhead.firstrun.didSeeAboutWelcome": True,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "browser.sessionstore.resume_from_crash": False,
    "browser.tabs.warnOnClose": False,
    "app.update.auto": False,
    "app.update.disabledForTesting": True,
    "extensions.update.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.update.enabled": False,
}

CHROMIUM_FLAGS = ["--no-first-run", "--no-default-browser-check", "--password-store=basic", "--disable-gpu",
                  "--disable-background-networking", "--disable-features=Translate"]


class PageServer:
    """Pages on 127.0.0.1 at a port the system chooses. `page(path, base)` gives the HTML of a path; every
    path asked for is kept in `asked`."""

    def __init__(self, page):
        self.asked = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.asked.append(self.path)
                body = page(self.path, server.base).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        self.url = self.base + "/"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def xdotool(session, *arguments, check_status=False):
    """xdotool's output on the test's display; a failure raised only when asked to."""
    result = subprocess.run(["xdotool", *arguments], env=session.env, capture_output=True, timeout=20, text=True)
    if check_status and result.returncode != 0:
        raise Failure("xdotool %s: %s" % (" ".join(arguments), result.stderr.strip()))
    return result.stdout.strip()


def firefox_profile(work, prefs=None, name="firefox-profile"):
    """A new profile folder in `work` whose user.js holds the common prefs and `prefs`."""
    profile = os.path.join(work, name)
    os.makedirs(profile)
    with open(os.path.join(profile, "user.js"), "w") as f:
        for key, value in {**FIREFOX_PREFS, **(prefs or {})}.items():
            f.write("user_pref(%s, %s);\n" % (json.dumps(key), json.dumps(value)))
    return profile


def start_firefox(session, profile, url, name="firefox", extra=(), env=None, remote=False):
    """Firefox ESR on `profile` showing `url`. With `remote` it takes links from later starts, as a user's
    running browser does."""
    argv = ["firefox-esr", "--profile", profile] + ([] if remote else ["--no-remote"]) + list(extra) + [url]
    log = open(os.path.join(session.artefacts, name + ".log"), "wb")
    return session.start(name, argv, env=env, stdout=log, stderr=log)


def chromium_argv(profile, url, extra=()):
    argv = ["chromium", "--user-data-dir=" + profile] + CHROMIUM_FLAGS + list(extra) + [url]
    if os.geteuid() == 0:
        argv.insert(1, "--no-sandbox")  # Chromium refuses to run as root inside its sandbox
    return argv


def start_chromium(session, profile, url, name="chromium", extra=()):
    """Chromium on the user-data folder `profile` showing `url`."""
    log = open(os.path.join(session.artefacts, name + ".log"), "wb")
    return session.start(name, chromium_argv(profile, url, extra), stdout=log, stderr=log)
