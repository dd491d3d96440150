#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# The page as a blind player hears it: Orca 43 reading the page in Firefox ESR
# and in Chromium, each in a private desktop (page_session.py), keys typed as
# the player types them, and what Orca says checked step by step. The board is
# read through the accessibility bus, as the reader itself reads it, to chase
# the enemy to the end of the game.
#
# usage: page_orca.py <site folder> [firefox] [chromium]
# Exits 77 (skipped) with its reason where Orca or every browser is missing.
import fcntl
import importlib.util
import subprocess
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_session import Session, Skip, need  # noqa: E402

HOW_TO_PLAY = re.compile(r"^Steer with a, s, d and w\b")
# Orca's echo of a key typed: the key's name and a space.
ECHO = re.compile(r"^(\w|F\d+|Shift|tab|Down|Right|Up|Left|Return|space) $", re.I)
ENEMY_BESIDE = re.compile(r"^enemy (left|right|up|down)$")
NAMES = {"dot", "wall", "you", "trail", "enemy", "empty"}
WHERE = re.compile(r"^column (\d+), row (\d+); left ")
WAY = re.compile(r"^score -?\d+; enemy (.*)$")
SPEED = re.compile(r"^speed: (\w+)$")
CHASE_SECONDS = 120
# 600 ms a tick; the slowest, 900 ms, made chases of up to 82 s.
CHASE_SPEED = "slow"
TICK = 0.6


def spoken(lines):
    return [line.strip() for line in lines if line.strip() and not ECHO.match(line)]


class Board:
    """The board as the accessibility bus shows it: the table named "board"."""

    def __init__(self, session):
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = session.env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ["DISPLAY"] = session.env["DISPLAY"]
        import pyatspi

        self.pyatspi = pyatspi
        self.table = None
        self.app_name = "Firefox" if session.browser == "firefox" else "Chromium"

    def find(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None or self.app_name.lower() not in (app.name or "").lower():
                continue
            found = self.pyatspi.findDescendant(
                app, lambda a: a and a.getRole() == self.pyatspi.ROLE_TABLE and a.name == "board")
            if found:
                self.table = found
                return True
        return False

    def read(self):
        table = self.table.queryTable()
        return [[table.getAccessibleAt(r, c).name for c in range(table.nColumns)] for r in range(table.nRows)]


def way_round(walls, start, goal):
    """The keys of a shortest way round the walls, a key a step."""
    steps = [("a", -1, 0), ("d", 1, 0), ("w", 0, -1), ("s", 0, 1)]
    came = {start: None}
    queue = [start]
    while queue:
        c, r = queue.pop(0)
        if (c, r) == goal:
            keys = []
            while came[(c, r)]:
                key, (c, r) = came[(c, r)]
                keys.append(key)
            return keys[::-1]
        for key, dc, dr in steps:
            n = (c + dc, r + dr)
            if not (0 <= n[1] < len(walls) and 0 <= n[0] < len(walls[0])) or walls[n[1]][n[0]]:
                continue
            if n not in came:
                came[n] = (key, (c, r))
                queue.append(n)
    return []


class GaveUp(Exception):
    """A first try stops at its first failure: the whole run comes again."""


class Run:
    def __init__(self, session, first_try=False):
        self.s = session
        self.first_try = first_try
        self.failures = []
        self.rows = []

    def step(self, name, check):
        started = time.time()
        try:
            detail = check() or ""
            self.rows.append(("ok", name, detail, time.time() - started))
        except AssertionError as e:
            self.rows.append(("FAIL", name, str(e), time.time() - started))
            self.failures.append(name)
            if self.first_try:
                raise GaveUp()

    def answer(self, key, pattern, wait=1.5):
        """Types the key and returns the first thing said that matches."""
        mark = self.s.mark()
        self.s.key(key)
        deadline = time.time() + wait
        while time.time() < deadline:
            for line in spoken(self.s.since(mark)):
                m = pattern.match(line)
                if m:
                    return m
            time.sleep(0.05)
        return None

    def say(self, *keys, wait=2.0):
        """Types the keys and returns what Orca said until it fell quiet."""
        mark = self.s.mark()
        self.s.key(*keys)
        deadline = time.time() + wait
        last = self.s.mark()
        quiet_since = time.time()
        while time.time() < deadline:
            time.sleep(0.1)
            now = self.s.mark()
            if now != last:
                last, quiet_since = now, time.time()
            elif now > mark and time.time() - quiet_since > 0.6:
                break
        return spoken(self.s.since(mark))


def expect_one(heard, pattern, what):
    hits = [line for line in heard if re.search(pattern, line)]
    assert hits, f"{what}: not heard in {heard}"
    return hits[0]


def play(browser, site, first_try=False):
    # TELA_ORCA_LOG=folder keeps Orca's debug output there, a file a browser and try.
    keep = os.environ.get("TELA_ORCA_LOG")
    s = Session(browser, site, keep=os.path.join(keep, f"orca-{browser}{'-first' if first_try else ''}.log") if keep else None)
    run = Run(s, first_try)
    try:
        s.start()
        entered = s.open_page()
        opened = time.time()
        board = Board(s)
        # The start, until the reader has said how to play and fallen quiet.
        state = {}

        def start():
            s.until("how to play", 40, lambda: any(HOW_TO_PLAY.search(t) for t in spoken(s.since(entered))))
            time.sleep(2)
            heard = spoken(s.since(entered))
            took = time.time() - opened
            assert sum(bool(HOW_TO_PLAY.search(t)) for t in heard) == 1, f"how to play said more than once: {heard}"
            # The game's first words: the board's name, or how to play.
            begun = next(i for i, t in enumerate(heard) if t.startswith("board") or HOW_TO_PLAY.search(t))
            after = heard[begun:]
            assert not any("Loading" in t for t in after), f"a stale loading message: {after}"
            assert not any(re.match(r"^(dot|wall|you|trail|enemy|empty)\.?$", t) for t in after[1:]) or \
                sum(t.rstrip(".") in NAMES for t in after) <= 1, f"more than the current cell read: {after}"
            state["start"] = len(s.deluges)
            return f"{took:.1f} s to how to play; heard {after}"

        run.step("the start: the board, its size, the cell, how to play once, nothing stale", start)

        def first_key():
            # The very first key after the load steers; the answer to F2
            # then says where the player went.
            s.key("d")
            time.sleep(2.5)
            there = expect_one(run.say("F2"), r"^column \d+, row \d+; left ", "F2 after d")
            s.key("a")
            time.sleep(1.5)
            back = expect_one(run.say("F2"), r"^column \d+, row \d+; left ", "F2 after a")
            c1 = int(re.match(r"column (\d+)", there).group(1))
            c2 = int(re.match(r"column (\d+)", back).group(1))
            assert c2 < c1, f"'a' did not bring the player back left: {there} / {back}"
            return f"{there} / {back}"

        run.step("the steering keys reach the game from the first key after load", first_key)

        for key, pattern in [
            ("F8", r"^paused$"),
            ("F2", r"^column \d+, row \d+; left \w+, right \w+, up \w+, down \w+$"),
            ("shift+F2", r"^score -?\d+; enemy "),
            ("F4", r"^row \d+: "),
            ("shift+F4", r"^column \d+: "),
        ]:
            run.step(f"{key} is spoken whole", lambda key=key, pattern=pattern: expect_one(run.say(key), pattern, key))

        def cursor():
            down = run.say("Down")
            expect_one(down, r"^row \d+\.?$", "the row after Down")
            assert any(t.rstrip(".") in NAMES for t in down), f"no cell name after Down: {down}"
            right = run.say("Right")
            expect_one(right, r"^column \d+\.?$", "the column after Right")
            assert not any(re.match(r"^row \d+\.?$", t) for t in right), f"the row again on Right: {right}"
            return f"{down} / {right}"

        run.step("the reading cursor onto a new row, then a new column", cursor)
        run.step("F8 plays on", lambda: expect_one(run.say("F8"), r"^playing$", "F8"))

        def quiet_score():
            mark = s.mark()
            time.sleep(10)
            heard = spoken(s.since(mark))
            assert not any(re.search(r"\bscore\b", t) for t in heard), f"the score by itself: {heard}"
            return f"heard {heard}"

        run.step("the score is not heard during ten seconds of play", quiet_score)
        run.step("no flood of Orca's queue since the start",
                 lambda: None if len(s.deluges) == state.get("start", 0) else (_ for _ in ()).throw(
                     AssertionError(f"{len(s.deluges)} DELUGE lines: {s.deluges[:2]}")))

        # The chase, by the board's cell names, until the box opens.
        chase = {"beside": False, "box": None, "waits": 0, "walls": None}

        def to_the_end():
            # As a blind player chases: the walls read once off the board,
            # then where the player is (F2) and the way to the enemy
            # (Shift+F2), asked again and again.
            # The walls stand where they stood in the first game: a game
            # after it, on the page the link reloaded, steers by the same.
            if chase["walls"] is None:
                s.until("the board on the accessibility bus", 20, board.find)
                chase["walls"] = [[name == "wall" for name in row] for row in board.read()]
            walls = chase["walls"]
            # Slower, as a player who needs more time plays: the chase asks
            # where things are between ticks, so it steers by what is still
            # true, and the reader has the time to say the enemy beside. The
            # speed is kept, so a later game may start at it.
            speeds = []
            while CHASE_SPEED not in speeds and len(speeds) < 8:
                said = run.answer("F9", SPEED)
                speeds.append(said.group(1) if said else "(nothing)")
            assert CHASE_SPEED in speeds, f"F9 never said \"speed: {CHASE_SPEED}\": {speeds}"
            began = time.time()
            mark = s.mark()
            seen = []
            while time.time() - began < CHASE_SECONDS:
                heard = spoken(s.since(mark))
                if any(ENEMY_BESIDE.match(t) for t in heard):
                    chase["beside"] = True
                if any("Game Over" in t or t.startswith(":/") for t in heard):
                    chase["box"] = mark
                    return f"{time.time() - began:.0f} s of chase at {speeds}, {chase['waits']} waits"
                here = run.answer("F2", WHERE)
                way = run.answer("shift+F2", WAY)
                if not (here and way):
                    continue
                you = (int(here.group(1)) - 1, int(here.group(2)) - 1)
                enemy = list(you)
                for count, side in re.findall(r"(\d+) (left|right|up|down)", way.group(1)):
                    sign = -1 if side in ("left", "up") else 1
                    enemy[0 if side in ("left", "right") else 1] += sign * int(count)
                seen = (seen + [f"{you}->{tuple(enemy)}"])[-6:]
                # Near the enemy, the player stops (any other letter does)
                # and waits, typing nothing, for it to come beside: a reader
                # drops the news it holds when a key is typed.
                near = abs(enemy[0] - you[0]) + abs(enemy[1] - you[1]) <= 3
                if near and not chase["beside"] and chase["waits"] < 6:
                    chase["waits"] += 1
                    s.key("x")
                    waited = time.time()
                    while time.time() - waited < 5 and not chase["beside"]:
                        chase["beside"] = any(ENEMY_BESIDE.match(t) for t in spoken(s.since(mark)))
                        time.sleep(0.1)
                    continue
                # The way's first leg, and a stop before the turn: a player
                # who runs on past it would turn back and forth between two
                # rows (or columns) round a wall's end, never reaching the
                # enemy. The stop comes half a tick before the leg's last
                # step is due, so the player never overshoots.
                keys = way_round(walls, you, tuple(enemy))
                if not keys:
                    time.sleep(TICK)
                    continue
                leg = next((i for i, k in enumerate(keys) if k != keys[0]), len(keys))
                s.key(keys[0])
                time.sleep(TICK * (leg - 0.5))
                s.key("x")
            raise AssertionError(f"the box did not open within {CHASE_SECONDS} s; speeds {speeds}, "
                                 f"{chase['waits']} waits, last places {seen}")

        run.step("the chase ends the game", to_the_end)

        def box():
            assert chase["box"] is not None, "no box"
            time.sleep(3)
            heard = spoken(s.since(chase["box"]))
            expect_one(heard, r"^:/", "the box's caption")
            expect_one(heard, r"Game Over", "the box's text")
            expect_one(heard, r"game over, score -?\d+", "the final score")
            expect_one(heard, r"^OK\b", "the box's button")
            opened = next(i for i, t in enumerate(heard) if t.startswith(":/") or "Game Over" in t or t.startswith("OK"))
            return f"heard {heard[opened:]}"

        run.step("the box opens with \":/\", \"Game Over\", the final score and OK", box)

        def box_keys():
            # The box has one button: the focus stays on it, and nothing
            # of the page behind is read.
            for key in ("Tab", "shift+Tab"):
                heard = run.say(key)
                behind = [t for t in heard if re.search(r"fechar|board|leaving|main content|Play again", t)]
                assert not behind, f"{key} left the box: {heard}"
            heard = run.say("Return", wait=4)
            expect_one(heard, r"The game is over\.", "the end line after Return")
            stale = [t for t in heard if HOW_TO_PLAY.search(t)]
            assert not stale, f"old news read again as the box closed: {heard}"
            return f"heard {heard}"

        run.step("Tab and Shift+Tab stay on OK; Return closes the box, and nothing old is read", box_keys)

        def beside():
            # The enemy may take the player from a corner without ever
            # standing beside it, so a game can end with nothing to say of
            # it: then another game, started as a player starts one, by the
            # end line's link, which has the focus.
            games = 1
            while not chase["beside"] and games < 3:
                s.key("Return")
                time.sleep(3)
                chase["waits"] = 0
                to_the_end()
                games += 1
            assert chase["beside"], f"no \"enemy left/right/up/down\" heard in {games} games"
            return f"in game {games}"

        run.step("the enemy beside the player is heard", beside)
    except Skip:
        raise
    except GaveUp:
        pass
    except Exception as e:  # the session itself failed: one failed row says why
        run.rows.append(("FAIL", "the session", repr(e), 0))
        run.failures.append("the session")
    finally:
        s.stop()
    return run


def main():
    site = sys.argv[1]
    if len(sys.argv) in (4, 5) and sys.argv[2] == "--one":
        return one(site, sys.argv[3], first_try=sys.argv[4:] == ["--first-try"])
    if importlib.util.find_spec("pyatspi") is None:
        print("skipped: pyatspi does not import in this Python (Debian's /usr/bin/python3 has it)")
        return 77
    browsers = sys.argv[2:] or ["firefox", "chromium"]
    try:
        need("orca", "Xvfb", "openbox", "xdotool", "dbus-daemon", "node")
    except Skip as e:
        print(f"skipped: {e}")
        return 77
    programs = {"firefox": "firefox-esr", "chromium": "chromium"}
    present = [b for b in browsers if __import__("shutil").which(programs[b])]
    if not present:
        print("skipped: neither Firefox ESR nor Chromium is installed")
        return 77
    # Orca runs once per user: one run at a time, whoever starts it.
    lock = open("/tmp/tela-orca.lock", "a")
    fcntl.flock(lock, fcntl.LOCK_EX)
    failed = False
    for browser in browsers:
        if browser not in present:
            print(f"# {browser}: skipped, {programs[browser]} is not installed")
            continue
        # Each browser in a process of its own: the accessibility bus's client
        # binds to the session's bus once, as it is first imported. A browser's
        # run gets one more try: on a loaded machine the reader now and then
        # drops a message that came while it was still busy with the page's
        # load. A behaviour that is broken fails both. The first try ends at
        # its first failure, since the second plays every step again.
        for attempt in (1, 2):
            first = ["--first-try"] if attempt == 1 else []
            ok = subprocess.run([sys.executable, os.path.abspath(__file__), site, "--one", browser, *first]).returncode == 0
            if ok or attempt == 2:
                break
            print(f"# {browser}: failed; once more", flush=True)
        failed = failed or not ok
    return 1 if failed else 0


def one(site, browser, first_try=False):
    began = time.time()
    run = play(browser, site, first_try)
    for status, name, detail, took in run.rows:
        print(f"{status:4} {browser:8} {name} ({took:.1f} s){': ' + detail if detail else ''}", flush=True)
    print(f"# {browser}: {time.time() - began:.0f} s", flush=True)
    return 1 if run.failures else 0


if __name__ == "__main__":
    sys.exit(main())
