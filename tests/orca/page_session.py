#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A private desktop for one screen reader run over the page: an X server, a
# session bus with the accessibility bus on, a window manager, Orca with its
# speech written down as text, the page served from the build's folder, and a
# browser, opened empty and then sent to the page. What Orca says is read from
# its debug output, which goes to a pseudo-terminal so that each line comes as
# it is written.
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# What Orca said, as it said it, and when; and whether its queue flooded.
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)$")
# The voice Orca gives an utterance, after it: "'text' {'established': False}".
VOICE = re.compile(r"'\s*(\{.*\})?\s*$")


def other_orcas():
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True)
    return found.stdout.split()


class Skip(Exception):
    """A tool the run needs is missing; the reason says which."""


def need(*programs):
    for program in programs:
        if not shutil.which(program):
            raise Skip(f"{program} is not installed")


class Session:
    def __init__(self, browser, site, keep=None):
        self.browser = browser
        self.site = site
        self.keep = keep
        self.procs = []
        self.heard = []
        self.deluges = []
        self.lock = threading.Lock()
        self.home = tempfile.mkdtemp(prefix="tela-orca-")
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "SPEECHD_ADDRESS"):
            self.env.pop(name, None)
        self.env.update(
            HOME=self.home,
            XDG_CONFIG_HOME=os.path.join(self.home, "config"),
            XDG_DATA_HOME=os.path.join(self.home, "data"),
            XDG_CACHE_HOME=os.path.join(self.home, "cache"),
            XDG_RUNTIME_DIR=os.path.join(self.home, "run"),
            GNOME_ACCESSIBILITY="1",
            NO_AT_BRIDGE="0",
            LANG="C.UTF-8",
        )
        for d in ("config", "data", "cache", "run"):
            os.makedirs(os.path.join(self.home, d), mode=0o700)

    def spawn(self, args, **kw):
        kw.setdefault("stdout", subprocess.DEVNULL)
        kw.setdefault("stderr", subprocess.DEVNULL)
        proc = subprocess.Popen(args, env=self.env, start_new_session=True, **kw)
        self.procs.append(proc)
        return proc

    def start(self):
        # The X server picks a free display itself and says which.
        r, w = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"], pass_fds=(w,))
        os.close(w)
        display = b""
        deadline = time.time() + 15
        while not display.endswith(b"\n") and time.time() < deadline:
            if select.select([r], [], [], 1)[0]:
                display += os.read(r, 16)
        os.close(r)
        if not display.strip():
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + display.decode().strip()

        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        for prop in ("IsEnabled", "ScreenReaderEnabled"):
            self.until(
                "the accessibility bus",
                10,
                lambda prop=prop: subprocess.run(
                    ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                     "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", f"string:{prop}",
                     "variant:boolean:true"],
                    env=self.env, capture_output=True).returncode == 0)
        self.spawn(["openbox", "--sm-disable"])

        # Orca's debug output on a pseudo-terminal: a terminal's file is
        # line-buffered, where a plain file would hold lines back.
        # Orca starts only where the user runs no other Orca: the lock keeps
        # this project's runs apart, and one begun outside it is waited out.
        for _ in range(3):
            self.until("no other Orca for this user", 90, lambda: not other_orcas())
            master, slave = pty.openpty()
            orca = self.spawn(["orca", "--debug-file=/dev/stdout"], stdout=slave, stdin=subprocess.DEVNULL)
            os.close(slave)
            threading.Thread(target=self.listen, args=(master,), daemon=True).start()
            self.until("Orca speaking or gone", 60, lambda: self.mark() > 0 or orca.poll() is not None)
            if self.mark() > 0:
                break
        else:
            raise RuntimeError("Orca did not start: " + " / ".join(self.raw[-2:]))

        server = self.spawn(["node", os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "serve.mjs"),
                             self.site], stdout=subprocess.PIPE)
        self.url = server.stdout.readline().decode().strip()
        if not self.url.startswith("http"):
            raise RuntimeError("the page's server did not start")

    raw = []

    def listen(self, fd):
        pending = b""
        out = open(self.keep, "wb") if self.keep else None
        while True:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            if out:
                out.write(chunk)
                out.flush()
            pending += chunk
            *lines, pending = pending.split(b"\n")
            now = time.time()
            for line in lines:
                text = line.decode("utf-8", "replace").rstrip("\r")
                self.raw.append(text)
                m = SPEECH.search(text)
                with self.lock:
                    if m:
                        self.heard.append((now, VOICE.sub("", m.group(1))))
                    elif "DELUGE" in text:
                        self.deluges.append((now, text))

    def open_page(self):
        """Opens the browser on an empty page and, once the reader has taken
        its window in, goes to the game's address, as a player would in a
        browser already running: a browser started on the address itself
        can run the page before it has told the reader of the page, which a
        reader then never hears. Returns the mark of the moment the address
        was entered."""
        self.spawn(self.browser_args("about:blank"))
        self.until("the reader reading the browser's window", 30, lambda: self.mark() > 1)
        self.quiet(1.5, 20)
        self.key("ctrl+l")
        time.sleep(0.5)
        subprocess.run(["xdotool", "type", "--delay", "20", self.url], env=self.env, check=True)
        self.quiet(1.0, 10)
        mark = self.mark()
        self.key("Return")
        return mark

    def quiet(self, seconds, at_most):
        """Waits until the reader has said nothing for `seconds`, or `at_most`."""
        deadline = time.time() + at_most
        last, since = self.mark(), time.time()
        while time.time() < deadline and time.time() - since < seconds:
            time.sleep(0.1)
            if self.mark() != last:
                last, since = self.mark(), time.time()

    def browser_args(self, url):
        profile = os.path.join(self.home, "profile")
        os.makedirs(profile)
        if self.browser == "firefox":
            with open(os.path.join(profile, "user.js"), "w") as f:
                for key, value in {
                    "browser.shell.checkDefaultBrowser": "false",
                    "browser.startup.homepage_override.mstone": '"ignore"',
                    "browser.aboutwelcome.enabled": "false",
                    "datareporting.policy.dataSubmissionEnabled": "false",
                    "toolkit.telemetry.reportingpolicy.firstRun": "false",
                    "browser.tabs.warnOnClose": "false",
                    "accessibility.force_disabled": "-1",
                    "browser.sessionstore.resume_from_crash": "false",
                    "browser.startup.page": "0",
                    "browser.startup.homepage": '"about:blank"',
                    "browser.newtabpage.enabled": "false",
                    "browser.startup.firstrunSkipsHomepage": "true",
                    "trailhead.firstrun.didSeeAboutWelcome": "true",
                }.items():
                    f.write(f'user_pref("{key}", {value});\n')
            return ["firefox-esr", "--no-remote", "--profile", profile, url]
        return ["chromium", "--no-first-run", "--no-default-browser-check", "--no-sandbox",
                "--disable-gpu", "--force-renderer-accessibility", f"--user-data-dir={profile}",
                "--password-store=basic", "--new-window", url]

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "60", *keys], env=self.env, check=True)

    def mark(self):
        with self.lock:
            return len(self.heard)

    def since(self, mark):
        with self.lock:
            return [text for _, text in self.heard[mark:]]

    def until(self, what, seconds, f):
        deadline = time.time() + seconds
        while True:
            value = f()
            if value:
                return value
            if time.time() > deadline:
                raise AssertionError(f"{what}: not within {seconds} s")
            time.sleep(0.1)

    def stop(self):
        for proc in reversed(self.procs):
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for proc in reversed(self.procs):
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
        shutil.rmtree(self.home, ignore_errors=True)


if __name__ == "__main__":
    # By hand: python3 page_session.py firefox build/web/site [seconds]
    s = Session(sys.argv[1], sys.argv[2], keep="/tmp/orca-web-debug.log")
    try:
        s.start()
        s.open_page()
        time.sleep(float(sys.argv[3]) if len(sys.argv) > 3 else 15)
        for key in sys.argv[4:]:
            s.key(key)
            time.sleep(1.5)
        time.sleep(2)
        for t, text in s.heard:
            print(f"{t:.2f} {text}")
        print("DELUGES", len(s.deluges))
    finally:
        s.stop()
