# SPDX-License-Identifier: MIT
"""Types as a player types and listens to what Orca says.

Run by orca_session.sh inside its private session:

    orca_driver.py <target> <folder for logs> <program> [<argument>...]

Orca's debug log (orca.out in the folder) has a "SPEECH OUTPUT" line for each
thing Orca says; the driver reads it as it grows. A target (target_<name>.py
beside this file) starts what is read and walks a table of steps: the keys of
each step and what must be heard after them, or must not. A step passes only
when every utterance it expects is heard whole.
"""

import importlib
import os
import re
import subprocess
import sys
import time

SPEECH = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*)'( ?)[{\[]")


class Utterance:
    def __init__(self, at, text, key_echo):
        self.at = at  # seconds since midnight, as Orca's log counts
        self.text = text
        # Orca echoes each key typed ("F2 "), with a space before its voice.
        self.key_echo = key_echo

    def __repr__(self):
        return repr(self.text)


def words(text):
    """An utterance as compared: Orca ends most with a full stop."""
    return text.strip().rstrip(".").strip()


class Step:
    """One row of a target's table.

    keys: what is typed (xdotool key names), one after another.
    hear: regular expressions; each must match one whole utterance, in order.
    not_hear: regular expressions that no utterance of the step may match.
    within: seconds to wait for all of hear (it ends as soon as all is heard, so
        it is generous: a loaded machine keeps Orca seconds behind); with no
        hear, how long to listen.
    settle: seconds to wait before typing, so that what came before is said.
    """

    def __init__(self, name, keys=(), hear=(), not_hear=(), within=None, settle=0.0):
        self.name = name
        self.keys = list(keys)
        self.hear = [re.compile(p) for p in hear]
        self.not_hear = [re.compile(p) for p in not_hear]
        self.within = within if within is not None else (15.0 if hear else 6.0)
        self.settle = settle


class Session:
    def __init__(self, out, command):
        self.out = out
        self.command = command
        self.log_path = os.path.join(out, "orca.out")
        self.heard = []
        self._offset = 0
        self._partial = ""
        self.children = []
        self.failures = []
        self.timings = {}

    # --- What Orca says ----------------------------------------------------

    def poll(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                log.seek(self._offset)
                chunk = log.read()
                self._offset = log.tell()
        except FileNotFoundError:
            return
        lines = (self._partial + chunk).replace("\r", "").split("\n")
        self._partial = lines.pop()
        for line in lines:
            m = SPEECH.match(line)
            if m:
                at = int(m.group(1)) * 3600 + int(m.group(2)) * 60 + float(m.group(3))
                self.heard.append(Utterance(at, m.group(4), m.group(5) == " "))

    @staticmethod
    def clock():
        """Now, as Orca's log counts time: seconds since midnight."""
        now = time.time()
        t = time.localtime(now)
        return t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec + now % 1

    def mark(self):
        self.poll()
        return len(self.heard)

    def spoken(self, since):
        """What Orca said since the mark, its key echo left out."""
        self.poll()
        return [u for u in self.heard[since:] if not u.key_echo]

    def wait_for(self, patterns, since, within):
        """Waits until the patterns have matched whole utterances in order;
        returns the matching utterances, or None when the time is up."""
        deadline = time.monotonic() + within
        while True:
            found, i = [], 0
            for u in self.spoken(since):
                if i < len(patterns) and patterns[i].fullmatch(words(u.text)):
                    found.append(u)
                    i += 1
            if i == len(patterns):
                return found
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.05)

    def wait_ready(self, within=30):
        """Orca says "Screen reader on." once it listens."""
        ready = [re.compile(r"Screen reader on")]
        if self.wait_for(ready, 0, within) is None:
            raise SystemExit("orca_driver: Orca did not start within %d s (see %s)" % (within, self.log_path))

    # --- The target --------------------------------------------------------

    def launch(self, argv, env=None):
        merged = dict(os.environ)
        merged.update(env or {})
        # One log for every program the target launches, one after another.
        log = open(os.path.join(self.out, "target.log"), "a")
        log.write("--- %s\n" % " ".join(argv))
        log.flush()
        child = subprocess.Popen(argv, env=merged, stdout=log, stderr=subprocess.STDOUT)
        self.children.append(child)
        return child

    def window(self, name, within=20):
        deadline = time.monotonic() + within
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                                   capture_output=True, text=True).stdout.split()
            if found:
                return found[0]
            time.sleep(0.1)
        return None

    def key(self, name):
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)

    def stop(self):
        """Ends what the session launched so far."""
        for child in self.children:
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(5)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()
        self.children = []

    # --- The table ---------------------------------------------------------

    def run_step(self, step):
        if step.settle:
            time.sleep(step.settle)
        since = self.mark()
        for k in step.keys:
            self.key(k)
        if step.hear:
            found = self.wait_for(step.hear, since, step.within)
        else:
            time.sleep(step.within)
            found = []
        # What a step expects may come with more after it: listen a moment
        # longer for anything that must not be heard.
        if step.not_hear:
            time.sleep(0.5)
        spoken = self.spoken(since)
        bad = [u.text for u in spoken for p in step.not_hear if p.search(u.text)]
        heard = " | ".join(u.text for u in spoken) or "(nothing)"
        if found is None:
            missing = [p.pattern for p in step.hear]
            self.fail(step.name, "expected %s within %.0f s; heard: %s" % (missing, step.within, heard))
            return None
        if bad:
            self.fail(step.name, "must not hear %s; heard: %s" % (bad, heard))
            return None
        print("orca_driver: ok   %-28s %s" % (step.name, heard))
        return found

    def fail(self, name, why):
        self.failures.append(name)
        print("orca_driver: FAIL %-28s %s" % (name, why))


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    target_name, out, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    target = importlib.import_module("target_" + target_name)
    session = Session(out, command)
    session.wait_ready()
    try:
        target.run(session)
    finally:
        session.stop()
    for name, seconds in session.timings.items():
        print("orca_driver: measured %-24s %.2f" % (name, seconds))
    if session.failures:
        print("orca_driver: %d step(s) failed: %s" % (len(session.failures), ", ".join(session.failures)))
        sys.exit(1)


if __name__ == "__main__":
    main()
