#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program's sound, heard from a sound server of the test's own: a
# PulseAudio with one null sink, under a virtual X display, recorded from the
# sink's monitor.
#   - With --sound, a cue follows each tick, heard on a side.
#   - Without it, the game is silent and has loaded no sound library; Shift+F8
#     then turns the sound on, and the cues come; F9 spaces them to the slower
#     speed's 450 ms; Shift+F8 again closes the game's stream; both keys are
#     remembered.
#   - With no sound server, the cues go to ALSA's default device, from the
#     game's start, louder in the right channel: the enemy starts to the
#     right of the player.
#
#   sound_e2e.sh <tela binary> <folder for recordings and logs>
#
# Where PulseAudio or its tools are missing it says so and exits with 77, the
# status ctest takes for skipped.
set -uo pipefail

tela=${1:?usage: sound_e2e.sh <tela binary> <output folder>}
out=${2:?usage: sound_e2e.sh <tela binary> <output folder>}
mkdir -p "$out" || exit 1
out=$(cd "$out" && pwd)
here=$(dirname "${BASH_SOURCE[0]}")

# shellcheck source-path=SCRIPTDIR source=x11_session.sh
source "$here/x11_session.sh" || exit 1

say() { echo "sound_e2e: $*"; }

session_init tela
runtime_dir=""
pulse_pid=""

cleanup() {
    [ -z "$tela_pid" ] || stop "$tela_pid"
    [ -z "$pulse_pid" ] || stop "$pulse_pid"
    [ -z "$xvfb_pid" ] || stop "$xvfb_pid"
    [ -z "$runtime_dir" ] || rm -rf "$runtime_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "sound_e2e: FAIL: $*" >&2
    for log in tela.log pulse.log; do
        if [ -s "$out/$log" ]; then
            echo "--- $log:" >&2
            tail -n 20 "$out/$log" >&2
        fi
    done
    echo "sound_e2e: recordings and logs are in $out" >&2
    exit 1
}

for tool in pulseaudio parec pactl; do
    if ! command -v "$tool" >/dev/null; then
        echo "sound_e2e: SKIP: $tool is not installed (scripts/setup.sh installs it)"
        exit 77
    fi
done
for tool in Xvfb xdpyinfo xdotool python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs it)"
done
[ -x "$tela" ] || fail "no program at $tela"
rm -f "$out"/*.raw "$out"/*.log

# --- A sound server of our own -------------------------------------------------------

runtime_dir=$(mktemp -d)
mkdir -p "$runtime_dir/home" "$runtime_dir/config"
cat >"$runtime_dir/server.pa" <<PA
load-module module-null-sink sink_name=cues rate=48000 channels=2
load-module module-native-protocol-unix socket=$runtime_dir/native auth-anonymous=1
set-default-sink cues
PA
# Its own home and runtime folder, so that it reads no configuration of the
# machine's and no other client finds it; -n loads nothing but the above.
HOME="$runtime_dir/home" XDG_RUNTIME_DIR="$runtime_dir" XDG_CONFIG_HOME="$runtime_dir/home" \
    pulseaudio -n -F "$runtime_dir/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --disable-shm=yes --log-target=stderr >"$out/pulse.log" 2>&1 &
pulse_pid=$!
export PULSE_SERVER="unix:$runtime_dir/native"
server_ready() { pactl info >/dev/null 2>&1; }
wait_until 15 "the sound server" server_ready || fail "PulseAudio did not answer within 15 s"
say "PulseAudio runs at $PULSE_SERVER"

start_display
say "Xvfb runs on $DISPLAY"

# --- Playing ------------------------------------------------------------------------

# Starts the game with these options, its settings in a folder of its own.
start_game() {
    env -u WAYLAND_DISPLAY -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_ENABLE_HIGHDPI_SCALING \
        DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$runtime_dir" \
        XDG_CONFIG_HOME="$runtime_dir/config" HOME="$runtime_dir/home" \
        "$tela" "$@" >>"$out/tela.log" 2>&1 &
    tela_pid=$!
    wait_until 20 "the window" find_window || fail "no visible window named \"tela\" within 20 s"
}

end_game() {
    stop "$tela_pid"
    tela_pid=""
}

# Records what the sink plays, for `seconds` of its clock, into `name`.raw:
# the monitor gives silence too, so a count of bytes is a length of time.
record() {
    local name=$1 seconds=$2
    local bytes
    bytes=$(python3 -c "print(int($seconds * 48000) * 4)")
    timeout 30 parec -d cues.monitor --format=s16le --rate=48000 --channels=2 --raw --latency-msec=10 \
        2>>"$out/pulse.log" | head -c "$bytes" >"$out/$name.raw"
}

sound_libraries() {
    grep -E 'libpulse|libasound' "/proc/$tela_pid/maps" | awk '{ print $6 }' | sort -u
}

# With --sound: the cues come with the ticks, heard on a side. Which side is
# luck by the time the window is found; the ALSA run below, whose samples
# begin with the game, checks that it is the enemy's.
start_game --sound
record on 1.8
end_game
python3 "$here/sound_check.py" cues "$out/on.raw" sided 300 || fail "with --sound, the cues are not as they should be"

# Without: silence, and nothing loaded for it, until Shift+F8.
start_game
record off 1.5
loaded=$(sound_libraries)
[ -z "$loaded" ] || fail "with the sound off the game has loaded $loaded"
python3 "$here/sound_check.py" silence "$out/off.raw" || fail "with the sound off the game is not silent"
xdotool windowfocus --sync "$win" || fail "xdotool could not focus the window"
xdotool key shift+F8 || fail "xdotool could not type"
record turned-on 1.8
[ -n "$(sound_libraries)" ] || fail "Shift+F8 loaded no sound library"
# Some three seconds in, the enemy may have reached the player's column, so
# only the cues' coming and their cadence count here.
python3 "$here/sound_check.py" cues "$out/turned-on.raw" either 300 ||
    fail "after Shift+F8, the cues are not as they should be"
# F9 makes the game slower from the next tick: the cues come 450 ms apart.
# By now the enemy may stand on either side.
xdotool key F9 || fail "xdotool could not type"
sleep 0.6
record slower 2.4
# Off again lets the sound server go: no stream of the game's is left there.
[ -n "$(pactl list short sink-inputs)" ] || fail "with the sound on the server holds no stream of the game's"
xdotool key shift+F8 || fail "xdotool could not type"
streams_gone() { [ -z "$(pactl list short sink-inputs)" ]; }
wait_until 5 "the game's stream to go" streams_gone || fail "with the sound off again the game keeps its stream"
end_game
python3 "$here/sound_check.py" cues "$out/slower.raw" either 450 || fail "after F9, the cues are not 450 ms apart"
settings=$(cat "$runtime_dir/config/tela/settings")
grep -qx 'sound=off' <<<"$settings" || fail "Shift+F8 was not remembered: $settings"
grep -qx 'speed=slower' <<<"$settings" || fail "F9 was not remembered: $settings"
# ALSA alone: no sound server answers, and ALSA's default device is a file
# (~/.asoundrc in the game's own home), which the cues must reach.
mkdir -p "$runtime_dir/alsa-home"
cat >"$runtime_dir/alsa-home/.asoundrc" <<ALSA
pcm.!default {
  type file
  slave.pcm "null"
  file "$out/alsa.raw"
  format "raw"
}
ALSA
rm -f "$out/alsa.raw"
env -u WAYLAND_DISPLAY DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$runtime_dir" \
    XDG_CONFIG_HOME="$runtime_dir/alsa-config" HOME="$runtime_dir/alsa-home" PULSE_SERVER="unix:$runtime_dir/nobody" \
    "$tela" --sound >>"$out/tela.log" 2>&1 &
tela_pid=$!
wait_until 20 "the window" find_window || fail "no visible window named \"tela\" within 20 s"
sleep 1.5
end_game
[ -s "$out/alsa.raw" ] || fail "with no sound server, nothing reached ALSA's default device"
python3 "$here/sound_check.py" energy "$out/alsa.raw" right || fail "through ALSA the cues are not as they should be"
say "PASS"
