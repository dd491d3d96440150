# SPDX-License-Identifier: MIT
"""The Qt program as Orca reads it: the steps a blind player takes, and what
each must make Orca say."""

import re
import time

from orca_driver import Step, words

CELL = r"(dot|wall|you|trail|enemy|empty)"
# The board's words for the keys' answers.
WHERE = r"column \d+, row \d+; left \w+, right \w+, up \w+, down \w+"
SCORE_AND_ENEMY = r"score -?\d+; enemy (here|(\d+ (left|right))?(, )?(\d+ (up|down))?)"
ROW = r"row \d+: .+"
COLUMN = r"column \d+: .+"


def run(session):
    argv = session.command
    env = {"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
    since = session.mark()
    launched = time.monotonic()
    session.launch(argv, env)
    if not session.window("^tela$"):
        session.fail("start", "no window named tela within 20 s")
        return

    # The start: the window, the board with its size, the current cell; not
    # the form's whole description, nor a whole row of cells.
    start = [re.compile(p) for p in (r"tela frame", r"board", r"table with 18 rows 20 columns", CELL)]
    found = session.wait_for(start, since, 30)
    heard = session.spoken(since)
    told = " | ".join(u.text for u in heard) or "(nothing)"
    if found is None:
        session.fail("start", "expected %s; heard: %s" % ([p.pattern for p in start], told))
    else:
        session.timings["start, launch to current cell"] = time.monotonic() - launched
        time.sleep(1.0)
        heard = session.spoken(since)
        told = " | ".join(u.text for u in heard)
        after_table = heard[heard.index(found[2]) + 1:]
        cells = [u for u in after_table if re.fullmatch(CELL, words(u.text))]
        if len(cells) > 1:
            session.fail("start", "read %d cells, a whole row; heard: %s" % (len(cells), told))
        elif any("Steer with" in u.text for u in heard):
            session.fail("start", "read the form's whole description; heard: %s" % told)
        else:
            print("orca_driver: ok   %-28s %s" % ("start", told))

    steps = [
        # A number that changes every tick is not worth a word by itself.
        Step("score quiet for 10 s", hear=(), not_hear=(r"\bscore\b",), within=10),
        Step("F2 where am I", keys=["F2"], hear=(WHERE,)),
        Step("Shift+F2 score and enemy", keys=["shift+F2"], hear=(SCORE_AND_ENEMY,)),
        Step("F4 row", keys=["F4"], hear=(ROW,)),
        Step("Shift+F4 column", keys=["shift+F4"], hear=(COLUMN,)),
        Step("F8 pause", keys=["F8"], hear=(r"paused",)),
        Step("F8 play on", keys=["F8"], hear=(r"playing",)),
        # From the corner to the player: the column changes, the row does not.
        Step("Ctrl+F2 to the player", keys=["ctrl+F2"], hear=(r"you, column 11",), settle=1),
        Step("cursor onto a new row", keys=["Down"], hear=(CELL + r", row 2",), not_hear=(r"column",), settle=1),
        Step("cursor onto a new column", keys=["Right"], hear=(CELL + r", column 12",), not_hear=(r"row",), settle=1),
        Step("Tab to fechar", keys=["Tab"], hear=(r"fechar push button", r"ends the game"), settle=1),
        Step("Shift+Tab back", keys=["shift+Tab"], hear=(r"board", r"table with 18 rows 20 columns"), settle=1),
    ]
    for step in steps:
        session.run_step(step)
