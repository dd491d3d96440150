# SPDX-License-Identifier: MIT
"""What a screen reader finds of the running game through AT-SPI.

Run by atspi_e2e.sh inside a private session, with the game's X window as its
argument. It reads the board's table, listens to the events the game sends,
and types the keys a player would (xdotool), checking each answer against
what the table says. Prints each finding; exits 1 on the first fault.
"""
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

WINDOW = sys.argv[1]
COLS, ROWS = 20, 18


def cell_names():
    """What a reader calls each text the rules write, from the table every
    suite of the accessibility APIs reads."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "access_cases.h")
    with open(header, encoding="utf-8") as f:
        table = re.search(r"cellWords\[\] = \{([^;]*)\};", f.read())
    names = set(re.findall(r'\{"[^"]*", "([^"]+)"\}', table.group(1))) if table else set()
    if not names:
        sys.exit("atspi_client: tests/support/access_cases.h has no cellWords")
    return names


CELL_NAMES = cell_names()
SCORE = re.compile(r"^score (-?\d+)$")
# The current cell's name goes on to tell where it lies, as far as the last
# move changed that: "dot, column 3", "wall, row 2", "you, column 11, row 1".
NAMED = re.compile(r"^(\w+)((, column \d+)?(, row \d+)?)$")


def kind(name):
    m = NAMED.match(name or "")
    return m.group(1) if m else name


def fail(message):
    print("atspi_client: FAIL: " + message, flush=True)
    sys.exit(1)


def say(message):
    print("atspi_client: " + message, flush=True)


def find(root, predicate, depth=0):
    if depth > 6:
        return None
    for child in root:
        if child is None:
            continue
        if predicate(child):
            return child
        found = find(child, predicate, depth + 1)
        if found is not None:
            return found
    return None


def role(acc):
    return acc.getRoleName()


def wait_for(what, probe, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = probe()
        if found is not None:
            return found
        time.sleep(0.1)
    fail("no " + what + " within %d s" % seconds)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "tela":
            return app
    return None


def table_ready(app):
    table = find(app, lambda a: role(a) == "table")
    return table if table is not None and table.childCount == COLS * ROWS else None


app = wait_for("application named tela on the accessibility bus", application)
window = find(app, lambda a: role(a) in ("frame", "window", "filler") and a.name == "tela")
if window is None:
    fail("no top-level object named tela")
if role(window) != "frame":
    fail("the window's role is %s, not frame (a window)" % role(window))
say("the window: role %s, name %r" % (role(window), window.name))

board = wait_for("table of %d cells" % (COLS * ROWS), lambda: table_ready(app))
if board.name != "board":
    fail("the table is named %r, not board" % board.name)
table = board.queryTable()
if (table.nRows, table.nColumns) != (ROWS, COLS):
    fail("the table has %d rows and %d columns" % (table.nRows, table.nColumns))


def read_board():
    names = [[kind(table.getAccessibleAt(r, c).name) for c in range(COLS)] for r in range(ROWS)]
    unknown = {n for row in names for n in row} - CELL_NAMES
    if unknown:
        fail("cells named %s, which is no kind of cell" % sorted(unknown))
    return names


def find_you(names):
    at = [(c, r) for r in range(ROWS) for c in range(COLS) if names[r][c] == "you"]
    if len(at) != 1:
        fail("%d cells are named you" % len(at))
    return at[0]


names = read_board()
you = find_you(names)
if not any("wall" in row for row in names) or not any("dot" in row for row in names):
    fail("no wall or no dot among the cells")
say("table %r: %d x %d cells, you at column %d row %d" % (board.name, ROWS, COLS, you[0] + 1, you[1] + 1))


def score_label():
    return find(window, lambda a: role(a) == "label" and SCORE.match(a.name or ""))


label = wait_for("label named \"score N\"", score_label)
say("the score label: %r" % label.name)


def position(cell):
    index = cell.getIndexInParent()
    return index % COLS, index // COLS


def focused_cell():
    for index in range(board.childCount):
        cell = board.getChildAtIndex(index)
        if cell.getState().contains(pyatspi.STATE_FOCUSED):
            return position(cell)
    return None


# --- Events, as the game runs and as keys are typed ---------------------------------

events = []


def heard(event):
    try:
        source_role = role(event.source)
        where = position(event.source) if source_role == "table cell" else None
    except Exception:  # The source may be gone by now.
        source_role, where = None, None
    # Qt's bridge sends the object, not the new text, with a property change:
    # the text is read back from the object, as a screen reader does. What the
    # game says by itself comes as a notification that shows.
    text = None
    try:
        if event.type.endswith("accessible-name") or event.type.startswith("object:state-changed:showing"):
            text = event.source.name
        elif event.type.endswith("accessible-description"):
            text = event.source.description
    except Exception:
        pass
    events.append((event.type, event.detail1, text, source_role, where))


def seen(kind, predicate=lambda e: True):
    return [e for e in events if e[0] == kind and predicate(e)]


def key(name):
    subprocess.run(["xdotool", "key", "--window", WINDOW, name], check=True)


def focus_window():
    subprocess.run(["xdotool", "windowfocus", "--sync", WINDOW], check=True)


def announced(predicate):
    return seen("object:state-changed:showing",
                lambda e: e[1] == 1 and e[3] == "notification" and bool(e[2]) and predicate(e[2]))


state = {"step": 0, "since": 0.0, "mark": 0, "error": None, "current": None}
start = time.monotonic()


def step():
    """One look at what has been heard; moves on to the next step once its
    answer is in. Returns whether to keep looking."""
    s = state
    now = time.monotonic()
    fresh = events[s["mark"]:]
    try:
        if s["step"] == 0:
            focus_window()
            s.update(step=1, since=now)
        elif s["step"] == 1:
            # Ticks: the enemy's trail renames cells, and the score label is
            # renamed with its meaning.
            cells = [e for e in fresh if e[0] == "object:property-change:accessible-name" and e[3] == "table cell"]
            scores = [e for e in events if e[0] == "object:property-change:accessible-name" and e[3] == "label"]
            if cells and scores:
                if any(kind(e[2]) not in CELL_NAMES for e in cells):
                    raise AssertionError("a cell was renamed to %r" % [e[2] for e in cells])
                if not all(SCORE.match(e[2]) for e in scores):
                    raise AssertionError("the label was renamed to %r" % [e[2] for e in scores])
                say("as the game runs: %d cell renames, the label renamed to %r" % (len(cells), scores[-1][2]))
                s["mark"] = len(events)
                key("F8")
                s.update(step=2, since=now)
        elif s["step"] == 2:
            if announced(lambda t: t == "paused"):
                say("F8 answered: paused")
                s["current"] = focused_cell()
                if s["current"] is None:
                    raise AssertionError("no cell of the table is focused")
                s["mark"] = len(events)
                key("Right")
                s.update(step=3, since=now)
        elif s["step"] == 3:
            col, row = s["current"]
            want = (min(col + 1, COLS - 1), row)
            moved = [e for e in fresh if e[0] == "object:state-changed:focused" and e[1] == 1 and e[4] == want]
            if moved:
                if focused_cell() != want:
                    raise AssertionError("after Right the focused cell is %r, not %r" % (focused_cell(), want))
                name = table.getAccessibleAt(want[1], want[0]).name
                if want != s["current"] and not name.endswith(", column %d" % (want[0] + 1)):
                    raise AssertionError("the cell Right moved to is named %r, without its new column" % name)
                say("Right moved the focus from cell %r to %r, named %r" % (s["current"], want, name))
                s["mark"] = len(events)
                key("F2")
                s.update(step=4, since=now)
        elif s["step"] == 4:
            answer = announced(lambda t: t.startswith("column "))
            if answer:
                text = answer[-1][2]
                names = read_board()
                c, r = find_you(names)

                def near(dc, dr):
                    x, y = c + dc, r + dr
                    return names[y][x] if 0 <= x < COLS and 0 <= y < ROWS else "edge"

                want = "column %d, row %d; left %s, right %s, up %s, down %s" % (
                    c + 1, r + 1, near(-1, 0), near(1, 0), near(0, -1), near(0, 1))
                if text != want:
                    raise AssertionError("F2 said %r; the table says %r" % (text, want))
                say("F2 answered: %r" % text)
                s["mark"] = len(events)
                key("shift+F2")
                s.update(step=5, since=now)
        elif s["step"] == 5:
            answer = announced(lambda t: t.startswith("score ") and "; " in t)
            if answer:
                text = answer[-1][2]
                number = SCORE.match(label.name).group(1)
                if not text.startswith("score %s; enemy " % number):
                    raise AssertionError("Shift+F2 said %r while the label is named %r" % (text, label.name))
                say("Shift+F2 answered: %r" % text)
                # The score is heard when asked, not by itself; and nothing
                # said stays on the board or its cells for a later read.
                alone = announced(lambda t: SCORE.match(t) is not None)
                if alone:
                    raise AssertionError("the score was announced by itself: %r" % [e[2] for e in alone])
                c, r = focused_cell()
                for acc in (board, table.getAccessibleAt(r, c), window):
                    if text in (acc.description or ""):
                        raise AssertionError("the answer stayed as the description of %r" % acc.name)
                return False
        if now - s["since"] > 10:
            raise AssertionError("step %d heard nothing it waited for in 10 s; heard %r" % (s["step"], fresh[-20:]))
    except Exception as error:  # Reported once the loop has stopped.
        s["error"] = error
        return False
    return True


def poll():
    if not step():
        pyatspi.Registry.stop()
        return False
    return True


pyatspi.Registry.registerEventListener(
    heard,
    "object:state-changed:focused",
    "object:active-descendant-changed",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:state-changed:showing",
)
GLib.timeout_add(100, poll)
pyatspi.Registry.start()
if state["error"] is not None:
    fail(str(state["error"]))
say("every check passed")
