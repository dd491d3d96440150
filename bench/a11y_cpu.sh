#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The cost of a listening screen reader to the Qt program: its CPU over a
# stretch of play with the accessibility bus on and a client registered for
# its events (a11y_listener.py), beside the same with accessibility off, in
# rounds that alternate the two, each in a private D-Bus session on a virtual
# display of its own. Prints the medians, per tick too.
#
#   bench/a11y_cpu.sh [--rounds N] [--seconds S] <build folder, e.g. build/bench>
set -uo pipefail

rounds=5
seconds=30
while [ $# -gt 1 ]; do
    case $1 in
        --rounds) rounds=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        *) break ;;
    esac
done
build=${1:?usage: bench/a11y_cpu.sh [--rounds N] [--seconds S] <build folder>}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
launch=$build/bench/tela_bench_launch
tela=$build/app/tela
for need in "$launch" "$tela"; do
    [ -x "$need" ] || { echo "a11y_cpu: no $need (build the bench first)" >&2; exit 1; }
done
for tool in Xvfb dbus-run-session dbus-send /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "a11y_cpu: needs $tool" >&2; exit 1; }
done

# A free display of our own.
for ((i = 0; i < 20; i++)); do
    n=$((2000 + RANDOM % 28000))
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
done
Xvfb ":$n" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
export DISPLAY=:$n QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# One stretch of play, in a session of its own; prints "<cpu ms>".
play() {
    local listening=$1
    # The inner script's variables are its own, expanded there.
    # shellcheck disable=SC2016
    dbus-run-session -- bash -c '
        listening=$1 launch=$2 tela=$3 seconds=$4 listener=$5
        if [ "$listening" = 1 ]; then
            /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
            bus=$!
            for i in $(seq 100); do
                dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
                    >/dev/null 2>&1 && break
                sleep 0.1
            done
            for p in IsEnabled ScreenReaderEnabled; do
                dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
                    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:$p variant:boolean:true >/dev/null
            done
            /usr/bin/python3 "$listener" >"$TMPDIR_A11Y/listener.log" 2>&1 &
            client=$!
            sleep 2
        fi
        "$launch" cpu "$seconds" "$tela"
        if [ "$listening" = 1 ]; then
            kill $client; wait $client 2>/dev/null
            kill $bus 2>/dev/null
            cat "$TMPDIR_A11Y/listener.log" >&2
        fi
    ' play "$listening" "$launch" "$tela" "$seconds" "$here/a11y_listener.py" 2>"$TMPDIR_A11Y/session.log" |
        sed -n "s/.*(\([0-9.]*\) ms of CPU.*/\1/p"
    grep -h "a11y_listener: [0-9]" "$TMPDIR_A11Y/session.log" | tail -n 1 >>"$TMPDIR_A11Y/events"
}

TMPDIR_A11Y=$(mktemp -d)
export TMPDIR_A11Y
off=() on=()
for ((r = 0; r < rounds; r++)); do
    off+=("$(play 0)")
    on+=("$(play 1)")
    echo "a11y_cpu: round $((r + 1)): off ${off[-1]} ms, listened to ${on[-1]} ms ($(tail -n 1 "$TMPDIR_A11Y/events"))"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ticks=$(awk -v s="$seconds" 'BEGIN { print s / 0.3 }')
m_off=$(median "${off[@]}")
m_on=$(median "${on[@]}")
awk -v off="$m_off" -v on="$m_on" -v t="$ticks" -v s="$seconds" -v r="$rounds" 'BEGIN {
    printf "a11y_cpu: medians of %d rounds of %d s (%d ticks):\n", r, s, t
    printf "a11y_cpu:   accessibility off          %8.2f ms, %7.1f us a tick\n", off, 1000 * off / t
    printf "a11y_cpu:   a reader listening         %8.2f ms, %7.1f us a tick\n", on, 1000 * on / t
    printf "a11y_cpu:   what the reader adds       %8.2f ms, %7.1f us a tick (%.2fx the tick alone)\n", on - off, 1000 * (on - off) / t, (on - off) / off
}'
rm -rf "$TMPDIR_A11Y"
