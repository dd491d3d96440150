#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program's sound and settings under wine, heard from a PulseAudio
# server of the test's own: wine's winepulse driver plays into its null sink,
# and parecord records the sink's monitor for the whole test.
#
# The player alone (sound_probe.exe): winmm is loaded only once a player is
# made; a roll placed right is heard right, at the level asked for, and
# follows the sink's volume down; a new cue cuts the one still playing.
# Then the game, with %APPDATA% moved to a folder of the test's: silent by
# default; Shift+F8 turns the cues on, the enemy's rolls heard on a side,
# and the choice is saved; the next run plays them from the
# start, and Shift+F8 silences them and closes the stream, as a pause of a
# second does until play on; a damaged settings file gives the
# defaults, is said once on the standard error, and is left as it was.
#
#   sound_e2e_win32.sh <tela.exe> <sound_probe.exe> <wine-prefix.sh> <prefix> <output folder>
#
# Skipped (status 77) where PulseAudio's server or tools are missing.
set -uo pipefail
tela=${1:?usage: sound_e2e_win32.sh <tela.exe> <sound_probe.exe> <wine-prefix.sh> <prefix> <output folder>}
probe=${2:?missing sound_probe.exe}
prepare=${3:?missing wine-prefix.sh}
prefix=${4:?missing the prefix}
out=${5:?missing the output folder}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$out" || exit 1
out=$(cd "$out" && pwd)

say_as=sound_e2e_win32
# The display, the prefix's wine server and the traps that stop them, shared
# with the other tests of the Windows program; the sound server and its
# recording join the children the traps stop.
# shellcheck source-path=SCRIPTDIR source=../package/win32_session.sh
source "$here/../package/win32_session.sh" || exit 1

for tool in pulseaudio pactl parecord; do
    if ! command -v "$tool" >/dev/null; then
        say "SKIP: $tool is not installed (scripts/setup.sh --win32 installs pulseaudio and pulseaudio-utils)"
        exit 77
    fi
done

win32_prepare "$here/../e2e/x11_session.sh" "$probe" "$prepare" "$prefix" python3 cmp
rm -rf "$out/pulse" "$out/appdata" "$out"/*.log "$out"/*.raw

# --- The sound server, and a recording of everything it plays -----------------------

pulse=$out/pulse
mkdir -m 700 "$pulse" || fail "cannot make $pulse"
cat >"$pulse/server.pa" <<EOF
load-module module-native-protocol-unix socket=$pulse/native auth-anonymous=1
load-module module-null-sink sink_name=tela_test rate=44100 channels=2
set-default-sink tela_test
EOF
# HOME and the runtime folder keep the server's cookie and state in ours.
HOME=$pulse XDG_RUNTIME_DIR=$pulse pulseaudio -n -F "$pulse/server.pa" --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no --disable-shm=yes >"$out/pulseaudio.log" 2>&1 &
win32_children+=($!)
export PULSE_SERVER=unix:$pulse/native
wait_until 15 "the sound server" pactl info >/dev/null 2>&1 || fail "the PulseAudio server did not answer within 15 s"

recording=$out/recording.raw
parecord --device=tela_test.monitor --raw --format=s16le --rate=44100 --channels=2 --latency-msec=20 \
    "$recording" >"$out/parecord.log" 2>&1 &
win32_children+=($!)
# The monitor delivers once the recording is running; what is played before
# that would be lost.
wait_until 15 "the recording" test -s "$recording" || fail "parecord recorded nothing within 15 s"
say "PulseAudio and parecord run"

# The frame the recording is at now.
now() { echo $(($(stat -c %s "$recording") / 4)); }
# The sounds recorded from frame $1 on, one line each: start ms, length ms,
# left peak, right peak.
sounds_since() { python3 "$here/sound_segments.py" "$recording" "$1"; }
# Lets what was played reach the recording.
settle() { sleep "${1:-0.4}"; }

# --- A display, and wine on it ----------------------------------------------------------

# After the sound server, so that wine's own services find it too.
win32_wine

run_probe() {
    local name=$1
    timeout -k 5 60 wine "$probe" "$name" </dev/null >"$out/probe-$name.log" 2>&1 ||
        fail "sound_probe.exe $name failed: $(cat "$out/probe-$name.log")"
    tr -d '\r' <"$out/probe-$name.log"
}

# --- The player alone ------------------------------------------------------------------

loaded=$(run_probe loaded)
[ "$loaded" = $'before absent\nafter loaded' ] ||
    fail "winmm.dll should be loaded only by making a player; the probe says: $loaded"
say "winmm.dll is not in the process until a player is made"

# One roll fully right: heard in the right channel alone, as loud as asked.
from=$(now)
asked=$(run_probe right | awk '/^peak/ { print $3 }')
settle
read -r _ _ left right < <(sounds_since "$from" | head -n 1)
[ -n "${right:-}" ] || fail "the roll played fully right was not heard"
[ "$left" -le $((right / 20)) ] || fail "the roll played fully right is heard left too: left $left, right $right"
{ [ $((right * 10)) -ge $((asked * 9)) ] && [ $((right * 10)) -le $((asked * 11)) ]; } ||
    fail "the roll peaks at $right in the recording, but at $asked in the samples played"
full=$right
say "a roll fully right is heard right at $right of the $asked played"

# The system's volume turned down turns the cue down: nothing raises it back.
pactl set-sink-volume tela_test 50% || fail "pactl could not set the sink's volume"
from=$(now)
run_probe right >/dev/null
settle
read -r _ _ _ right < <(sounds_since "$from" | head -n 1)
pactl set-sink-volume tela_test 100%
[ -n "${right:-}" ] || fail "the roll was not heard at half the sink's volume"
# PulseAudio's 50% is a cube-law volume, an eighth of the amplitude.
[ $((right * 4)) -le "$full" ] || fail "at 50% of the sink's volume the roll peaks at $right, at 100% at $full"
say "at 50% of the sink's volume the roll peaks at $right"

# The end's three notes last 660 ms; a roll 100 ms in cuts them.
from=$(now)
run_probe cut >/dev/null
settle 1
mapfile -t heard < <(sounds_since "$from")
[ "${#heard[@]}" -ge 1 ] || fail "nothing of the end and the roll was heard"
read -r _ length left right <<<"${heard[0]}"
{ [ "${#heard[@]}" -eq 1 ] && [ "$length" -lt 250 ]; } ||
    fail "the end went on after the roll that should cut it: heard ${heard[*]}"
[ "$left" -gt "$right" ] || fail "the roll fully left did not follow the cut end: left $left, right $right"
say "a roll 100 ms into the end cuts it: $length ms of sound in all"

# --- The game ----------------------------------------------------------------------------

appdata=$out/appdata
mkdir -p "$appdata" || fail "cannot make $appdata"
timeout -k 5 30 wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' \
    /v AppData /t REG_EXPAND_SZ /d "Z:${appdata//\//\\}" /f </dev/null >>"$out/prefix.log" 2>&1 ||
    fail "could not move the application data folder"
settings=$appdata/tela/settings.ini

start_tela() {
    local name=$1
    timeout -k 5 300 wine "$tela" </dev/null >"$out/tela-$name.log" 2>&1 &
    tela_pid=$!
    wait_until 30 "the window" find_window || fail "no visible window named \"tela\" within 30 s"
    xdotool windowfocus --sync "$win" || fail "xdotool could not focus the window"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    xdotool mousemove --sync $((X + 5)) $((Y + 5)) || fail "xdotool could not move the pointer"
}
end_tela() {
    stop "$tela_pid"
    tela_pid=""
}
# The rolls come with the ticks and are heard on a side. Which side is the
# enemy's luck: it starts right of the player, but a roll down and left
# slides it across the board in one tick, and in the player's column its
# roll is heard in the middle. The side each place gives is the headless
# cue table's to check, and the probe's rolls above show that a side asked
# for is the side heard; here a roll heard on neither side, every time,
# would be a game that lost the enemy's place on its way to the speaker.
expect_rolls() {
    local from=$1 what=$2 count=0 sided=0 left right
    while read -r _ _ left right; do
        count=$((count + 1))
        # A tenth louder on one side than on the other.
        if [ $((left * 10)) -lt $((right * 9)) ] || [ $((right * 10)) -lt $((left * 9)) ]; then
            sided=$((sided + 1))
        fi
    done < <(sounds_since "$from")
    # Two seconds hold six ticks at the normal speed.
    [ "$count" -ge 4 ] || fail "$what: $count cues heard in two seconds, expected a roll every 300 ms"
    [ "$sided" -ge 1 ] || fail "$what: none of the $count rolls is louder on one side"
    say "$what: $count rolls heard, $sided of them louder on one side"
}

start_tela first
from=$(now)
sleep 1.5
[ -z "$(sounds_since "$from")" ] || fail "the game made sound before it was turned on: $(sounds_since "$from")"
[ ! -e "$settings" ] || fail "the game saved settings before any was changed"
xdotool key shift+F8
from=$(now)
sleep 2
expect_rolls "$from" "after Shift+F8"
grep -qx 'sound=on' "$settings" 2>/dev/null || fail "Shift+F8 did not save the sound as on in $settings"
end_tela

start_tela second
from=$(now)
sleep 2
expect_rolls "$from" "the next run"
xdotool key shift+F8
sleep 0.3
from=$(now)
sleep 1.2
[ -z "$(sounds_since "$from")" ] || fail "Shift+F8 did not silence the cues: $(sounds_since "$from")"
grep -qx 'sound=off' "$settings" || fail "Shift+F8 did not save the sound as off"
# Off, the game keeps no stream open at the server.
no_stream() { [ -z "$(pactl list short sink-inputs)" ]; }
wait_until 5 "the stream closed" no_stream || fail "the sound is off but its stream is open: $(pactl list short sink-inputs)"
# On again and paused: after a second of nothing, the stream closes too, and
# play on opens it again for its cue.
xdotool key shift+F8
wait_until 5 "a stream" eval '! no_stream' || fail "no stream at the server with the sound on"
xdotool key F8
wait_until 5 "the stream closed while paused" no_stream || fail "the game is paused but its stream stays open"
from=$(now)
xdotool key F8
settle
[ -n "$(sounds_since "$from")" ] || fail "play on was not heard after the stream had closed"
xdotool key shift+F8
end_tela
say "the sound is kept across runs, and Shift+F8 turns it off"

# A damaged file: bytes of no text at all.
printf 'version=1\nsound=\001\377on\n' >"$settings"
cp "$settings" "$out/damaged"
start_tela damaged
from=$(now)
sleep 1.5
kill -0 "$tela_pid" 2>/dev/null || fail "the game did not play on with a damaged settings file"
end_tela
[ -z "$(sounds_since "$from")" ] || fail "a damaged file did not give the default, no sound"
said=$(tr -d '\r' <"$out/tela-damaged.log" | grep -c 'settings')
[ "$said" -eq 1 ] || fail "the damaged file was told $said times on the standard error: $(cat "$out/tela-damaged.log")"
cmp -s "$settings" "$out/damaged" || fail "the damaged file was rewritten though no setting changed"
say "a damaged file gives the defaults, is told once, and is left alone"
say "PASS"
