# SPDX-License-Identifier: MIT
"""The Qt program as Orca reads it: the steps a blind player takes, and what
each must make Orca say."""

import os
import re
import time

from orca_driver import Step, words

CELL = r"(dot|wall|you|trail|enemy|empty)"
# The board's words for the keys' answers.
WHERE = r"column \d+, row \d+; left \w+, right \w+, up \w+, down \w+"
SCORE_AND_ENEMY = r"score -?\d+; enemy (here|(\d+ (left|right))?(, )?(\d+ (up|down))?)"
ROW = r"row \d+: .+"
COLUMN = r"column \d+: .+"


ENV = {"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
# The key that steps the player onto the enemy beside them.
TOWARDS = {"left": "a", "right": "d", "up": "w", "down": "s"}


def run(session):
    """session.command: the game, then the same form with an enemy that comes
    when sent for (chased_tela.cpp)."""
    game, chased = session.command[0], session.command[1]
    play(session, game)
    session.stop()
    end(session, chased)


def play(session, game):
    since = session.mark()
    launched = session.clock()
    session.launch([game], ENV)
    if not session.window("^tela$"):
        session.fail("start", "no window named tela within 20 s")
        return

    # The start: the window, the board with its size, the current cell and
    # its place; not the form's whole description.
    start = [re.compile(p) for p in (r"tela frame", r"board", r"table with 18 rows 20 columns",
                                      CELL + r", column 1, row 1")]
    found = session.wait_for(start, since, 30)
    time.sleep(1.0)
    heard = session.spoken(since)
    told = " | ".join(u.text for u in heard) or "(nothing)"
    if found is None:
        session.fail("start", "expected %s; heard: %s" % ([p.pattern for p in start], told))
    elif any("any other letter stops" in u.text for u in heard):
        session.fail("start", "read the form's whole description; heard: %s" % told)
    else:
        print("orca_driver: ok   %-28s %s" % ("start", told))
        session.timings["start, launch to its last word"] = heard[-1].at - launched
        said = sum(len(u.text.split()) for u in heard)
        session.timings["start, words said"] = said
        # Orca's default voice speaks about 175 words a minute.
        session.timings["start, seconds to say them"] = said * 60 / 175

    steps = [
        # A number that changes every tick is not worth a word by itself.
        Step("score quiet for 10 s", hear=(), not_hear=(r"\bscore\b",), within=10),
        Step("F2 where am I", keys=["F2"], hear=(WHERE,)),
        Step("Shift+F2 score and enemy", keys=["shift+F2"], hear=(SCORE_AND_ENEMY,)),
        Step("F4 row", keys=["F4"], hear=(ROW,)),
        Step("Shift+F4 column", keys=["shift+F4"], hear=(COLUMN,)),
        # Orca's flat review (its KP_Up, the current line) reads the board's
        # row on the screen, every cell of it.
        Step("flat review of the row", keys=["KP_Up"],
             hear=(CELL + r"(, column \d+)?(, row \d+)?( " + CELL + r"){19}",)),
        Step("F8 pause", keys=["F8"], hear=(r"paused",)),
        Step("F8 play on", keys=["F8"], hear=(r"playing",)),
        # From the corner to the player: the column changes, the row does not.
        Step("Ctrl+F2 to the player", keys=["ctrl+F2"], hear=(r"you, column 11",), settle=1),
        Step("cursor onto a new row", keys=["Down"], hear=(CELL + r", row 2",), not_hear=(r"column",), settle=1),
        Step("cursor onto a new column", keys=["Right"], hear=(CELL + r", column 12",), not_hear=(r"row",), settle=1),
        # Orca reads a table's whole row as the cursor changes row, until the
        # player asks it, with its own Insert+F11, for the cell alone.
        Step("Insert+F11 cells alone", keys=["Insert+F11"], hear=(r"Speak cell",), settle=1),
        Step("cursor up, the cell alone", keys=["Up"], hear=(CELL + r", row 1",), not_hear=(r"^(dot|wall)\.?$",),
             settle=1),
        Step("Tab to fechar", keys=["Tab"], hear=(r"fechar push button", r"ends the game"), settle=1),
        Step("Shift+Tab back", keys=["shift+Tab"], hear=(r"board", r"table with 18 rows 20 columns"), settle=1),
    ]
    for step in steps:
        session.run_step(step)


def end(session, chased):
    go = os.path.join(session.out, "chase")
    if os.path.exists(go):
        os.remove(go)
    since = session.mark()
    session.launch([chased], dict(ENV, TELA_CHASE=go))
    if not session.window("^tela$") or session.wait_for([re.compile(CELL + ".*")], since, 20) is None:
        session.fail("enemy beside", "the chased game did not start; heard: %s"
                     % " | ".join(u.text for u in session.spoken(since)))
        return
    # Sent for, the enemy walks to the player (about twenty steps of 300 ms).
    since = session.mark()
    open(go, "w").close()
    found = session.wait_for([re.compile(r"enemy (left|right|up)")], since, 20)
    if found is None:
        session.fail("enemy beside", "heard: %s" % (" | ".join(u.text for u in session.spoken(since)) or "(nothing)"))
        return
    print("orca_driver: ok   %-28s %s" % ("enemy beside", found[0].text))
    side = words(found[0].text).split()[1]
    # The player steps onto the enemy: the game is over, with its score, and
    # the box opens.
    session.run_step(Step("the end, with the box", keys=[TOWARDS[side]],
                          hear=(r"game over, score -?\d+", r"alert :/", r"Game Over", r"OK push button"), within=20))
