#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The sounds in a recording: raw 16-bit little-endian stereo samples at 44100
# frames a second, as parecord writes them. Each stretch of sound (samples
# above a small threshold, with gaps of less than 20 ms inside it) is one
# line:
#
#   <start ms> <length ms> <left peak> <right peak>
#
# its start counted from the frame `first`, and only stretches that start
# before the frame `last` (the end of the file without it).
#
#   sound_segments.py <recording.raw> [<first frame> [<last frame>]]
import struct
import sys

RATE = 44100
THRESHOLD = 50
GAP = RATE // 50


def main():
    path = sys.argv[1]
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    with open(path, 'rb') as f:
        f.seek(4 * first)
        data = f.read()
    frames = len(data) // 4
    last = int(sys.argv[3]) - first if len(sys.argv) > 3 else frames
    samples = struct.unpack('<%dh' % (2 * frames), data[:4 * frames])
    segment = None
    found = []
    for i in range(frames):
        left, right = abs(samples[2 * i]), abs(samples[2 * i + 1])
        if left <= THRESHOLD and right <= THRESHOLD:
            if segment and i - segment[1] > GAP:
                found.append(segment)
                segment = None
            continue
        if segment is None:
            if i >= last:
                break
            segment = [i, i, 0, 0]
        segment[1] = i
        segment[2] = max(segment[2], left)
        segment[3] = max(segment[3], right)
    if segment:
        found.append(segment)
    for start, end, left, right in found:
        print('%d %d %d %d' % (start * 1000 // RATE, (end - start + 1) * 1000 // RATE, left, right))


if __name__ == '__main__':
    main()
