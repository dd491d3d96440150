#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows player's delay under wine, from playing a cue to its sound at
# the sound server: a PulseAudio server of the script's own with one null
# sink, its monitor recorded by parecord, and sound_probe.exe (the win32
# preset's, built here) playing a roll every 300 ms, as the game's ticks do,
# through winmm and wine's winepulse. Each cue's delay is the recording's
# length when it was played to the first frame of its sound; that includes
# the recorder's own buffering (20 ms asked for), so it is an upper bound.
# Prints one table row, as bench/run.sh does.
#
#   bench/wine_sound_delay.sh [--seconds N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        *) echo "usage: bench/wine_sound_delay.sh [--seconds N]" >&2; exit 2 ;;
    esac
done
for tool in wine wineserver pulseaudio pactl parecord python3; do
    command -v "$tool" >/dev/null || { echo "wine_sound_delay.sh: $tool is not installed" >&2; exit 3; }
done

cmake --preset win32 >/dev/null
cmake --build --preset win32 --target tela_sound_probe >/dev/null
probe=$root/build/win32/tests/e2e-win32/sound_probe.exe
work=$root/build/win32/bench-sound
rm -rf "$work"
mkdir -p "$work"
mkdir -m 700 "$work/pulse"
export WINEPREFIX=$root/build/win32/wine/bench-sound WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

pulse_pid=
record_pid=
cleanup() {
    [ -z "$record_pid" ] || { kill "$record_pid" 2>/dev/null; wait "$record_pid" 2>/dev/null || true; }
    timeout -k 5 30 wineserver -k >/dev/null 2>&1 || true
    [ -z "$pulse_pid" ] || { kill "$pulse_pid" 2>/dev/null; wait "$pulse_pid" 2>/dev/null || true; }
}
trap cleanup EXIT

cat >"$work/pulse/server.pa" <<PA
load-module module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1
load-module module-null-sink sink_name=tela_bench rate=44100 channels=2
set-default-sink tela_bench
PA
HOME=$work/pulse XDG_RUNTIME_DIR=$work/pulse pulseaudio -n -F "$work/pulse/server.pa" --daemonize=no \
    --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes >"$work/pulseaudio.log" 2>&1 &
pulse_pid=$!
export PULSE_SERVER=unix:$work/pulse/native
for _ in $(seq 150); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done

"$root/cmake/wine-prefix.sh" --start "$WINEPREFIX" >"$work/prefix.log" 2>&1 </dev/null

recording=$work/recording.raw
parecord --device=tela_bench.monitor --raw --format=s16le --rate=44100 --channels=2 --latency-msec=20 \
    "$recording" >"$work/parecord.log" 2>&1 &
record_pid=$!
for _ in $(seq 150); do [ -s "$recording" ] && break; sleep 0.1; done

timeout -k 5 $((seconds + 60)) wine "$probe" delay "$seconds" "Z:${recording//\//\\}" </dev/null 2>&1 |
    tr -d '\r' >"$work/probe.log"
sleep 0.5
python3 "$root/tests/e2e-win32/sound_segments.py" "$recording" >"$work/sounds.txt"

python3 - "$work/probe.log" "$work/sounds.txt" "$seconds" <<'PY'
import statistics
import sys

plays = [int(line.split()[1]) for line in open(sys.argv[1]) if line.startswith('play ')]
onsets = [int(line.split()[0]) for line in open(sys.argv[2])]
delays = []
for frames in plays:
    at = frames * 1000 / 44100
    heard = [t for t in onsets if at - 5 <= t < at + 300]
    if heard:
        delays.append(heard[0] - at)
# The first cue opens the device's stream, and is not what a tick costs.
steady = delays[1:]
print('| the Windows player under wine: from playing a cue to its sound at the sound server, a roll every 300 ms '
      'for %s s (PulseAudio null sink, through winepulse) | median %.1f ms, worst %.1f ms | %d of %d cues heard; '
      'the first, which opens the stream, %.1f ms | within 50 ms | `bench/wine_sound_delay.sh --seconds %s` |'
      % (sys.argv[3], statistics.median(steady), max(steady), len(delays), len(plays), delays[0], sys.argv[3]))
PY
