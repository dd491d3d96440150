#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Reads what a sound server's monitor recorded (16-bit stereo at 48 kHz) and
# says what was heard: either silence, or cues one tick apart, some of them
# louder on one side; or, of samples with no time in them, which side.
#
#   sound_check.py silence <recording>
#   sound_check.py cues <recording> <sided|either> <tick in ms>
#   sound_check.py energy <recording> <left|right>
# The last takes samples written as fast as a device took them, with no time
# in them: only that there is sound, louder on one side.
import struct
import sys

RATE = 48000
# Ten milliseconds: a cue's sound lasts several, the gaps between cues many.
WINDOW = RATE // 100


def frames(path):
    data = open(path, "rb").read()
    count = len(data) // 4
    samples = struct.unpack("<%dh" % (2 * count), data[: 4 * count])
    return samples[0::2], samples[1::2]


def bursts(left, right):
    """Each stretch of sound, as (start in ms, left energy, right energy)."""
    found = []
    current = None
    quiet = 0
    for at in range(0, len(left) - WINDOW + 1, WINDOW):
        l = sum(x * x for x in left[at : at + WINDOW])
        r = sum(x * x for x in right[at : at + WINDOW])
        if max(max(map(abs, left[at : at + WINDOW])), max(map(abs, right[at : at + WINDOW]))) > 64:
            if current is None:
                current = [at * 1000 // RATE, 0, 0]
            current[1] += l
            current[2] += r
            quiet = 0
        elif current is not None:
            quiet += 1
            # A cue's own short gaps (the enemy beside beeps twice) do not
            # end it; a tick's wait does.
            if quiet >= 6:
                found.append(tuple(current))
                current = None
    if current is not None:
        found.append(tuple(current))
    return found


def main():
    mode, path = sys.argv[1], sys.argv[2]
    left, right = frames(path)
    seconds = len(left) / RATE
    if mode == "silence":
        loudest = max([0] + [abs(x) for x in left] + [abs(x) for x in right])
        if seconds < 1:
            sys.exit(f"only {seconds:.2f} s were recorded")
        if loudest != 0:
            sys.exit(f"{seconds:.2f} s should be silent, but reach {loudest} of 32767")
        print(f"{seconds:.2f} s of silence")
        return
    if mode == "energy":
        side = sys.argv[3]
        l = sum(x * x for x in left)
        r = sum(x * x for x in right)
        louder, softer = (l, r) if side == "left" else (r, l)
        if louder == 0 or louder < 2 * softer:
            sys.exit(f"{seconds:.2f} s of samples, not louder on the {side} (left {l:.3g}, right {r:.3g})")
        print(f"{seconds:.2f} s of samples, louder on the {side}")
        return
    side, tick = sys.argv[3], int(sys.argv[4])
    # A sound already playing when the recording began has lost its start.
    heard = [b for b in bursts(left, right) if b[0] >= 20]
    print(f"{seconds:.2f} s recorded; sounds at " + ", ".join(f"{b[0]} ms" for b in heard))
    if len(heard) < 4:
        sys.exit(f"{len(heard)} sounds in {seconds:.2f} s, where a cue should follow each tick")
    # Which side the enemy stands on by the time the recording begins is
    # luck: the window may be found seconds into the game, and a roll down
    # and left slides the enemy several cells in one tick. That the side is
    # the right one is the ALSA check's (its samples begin with the game) and
    # the headless cue table's; here the rolls must be heard on a side, a
    # tenth louder there, as a game that lost the enemy's place would not be.
    if side == "sided":
        sided = [b for b in heard if max(b[1], b[2]) >= 1.1 * min(b[1], b[2])]
        if not sided:
            each = ", ".join(f"{start} ms left {l:.3g} right {r:.3g}" for start, l, r in heard)
            sys.exit(f"none of the {len(heard)} sounds is louder on one side: {each}")
    gaps = [b[0] - a[0] for a, b in zip(heard, heard[1:])]
    # Each gap is a whole number of ticks, give or take the platform's timing.
    for gap in gaps:
        ticks = max(1, round(gap / tick))
        if abs(gap - ticks * tick) > tick // 4:
            sys.exit(f"sounds {gap} ms apart, not a whole number of {tick} ms ticks: {gaps}")
    print(f"{len(sided)} of {len(heard)} louder on one side, {tick} ms ticks apart: {gaps}" if side == "sided" else f"{tick} ms ticks apart: {gaps}")


main()
