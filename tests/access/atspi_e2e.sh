#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program read as a screen reader reads it, through AT-SPI: a private
# D-Bus session with its own accessibility bus, the game in a virtual X display
# of its own, and a client on pyatspi (atspi_client.py) that reads the board's
# table, moves its current cell, and listens to what the game says.
#
#   atspi_e2e.sh <tela binary> [<folder for logs>]
#
# It stops only the processes it started.
set -uo pipefail

tela=${1:?usage: atspi_e2e.sh <tela binary> [<output folder>]}
out=${2:-.}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$out" || exit 1
out=$(cd "$out" && pwd)

# Debian's own Python, where the gi bindings pyatspi needs are installed.
python=/usr/bin/python3

# --- Inside the private session: the bus, the game and the client ------------------
if [ "${ATSPI_E2E_INSIDE:-}" = 1 ]; then
    # shellcheck source-path=SCRIPTDIR source=../e2e/x11_session.sh
    source "$here/../e2e/x11_session.sh" || exit 1
    say() { echo "atspi_e2e: $*"; }
    fail() {
        echo "atspi_e2e: FAIL: $*" >&2
        [ ! -s "$out/tela.log" ] || { echo "--- what tela printed:" >&2; cat "$out/tela.log" >&2; }
        exit 1
    }
    session_init tela
    bus_pid=""
    runtime_dir=""
    cleanup() {
        [ -z "$tela_pid" ] || stop "$tela_pid"
        [ -z "$bus_pid" ] || stop "$bus_pid"
        [ -z "$runtime_dir" ] || rm -rf "$runtime_dir"
    }
    trap cleanup EXIT

    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$out/bus.log" 2>&1 &
    bus_pid=$!
    bus_up() {
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
    }
    wait_until 15 "the accessibility bus" bus_up || fail "the accessibility bus did not answer within 15 s"
    # What a desktop does when the user turns assistive technology on.
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
        string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null ||
        fail "could not turn accessibility on"

    runtime_dir=$(mktemp -d)
    env -u WAYLAND_DISPLAY -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_ENABLE_HIGHDPI_SCALING \
        -u QT_FONT_DPI -u QT_STYLE_OVERRIDE -u QT_QPA_PLATFORMTHEME -u QT_ACCESSIBILITY \
        QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$runtime_dir" \
        "$tela" >"$out/tela.log" 2>&1 &
    tela_pid=$!
    wait_until 20 "the window" find_window || fail "no visible window named \"tela\" within 20 s"
    say "the game's window is $win"

    "$python" "$here/atspi_client.py" "$win" || fail "the AT-SPI client found faults (above)"
    say "PASS"
    exit 0
fi

# --- Outside: the display, then the session -----------------------------------------
# shellcheck source-path=SCRIPTDIR source=../e2e/x11_session.sh
source "$here/../e2e/x11_session.sh" || exit 1
say() { echo "atspi_e2e: $*"; }
fail() {
    echo "atspi_e2e: FAIL: $*" >&2
    exit 1
}
session_init tela
cleanup() { [ -z "$xvfb_pid" ] || stop "$xvfb_pid"; }
trap cleanup EXIT
trap 'exit 130' INT TERM

for tool in Xvfb xdpyinfo xdotool dbus-run-session dbus-send /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs it)"
done
"$python" -c 'import pyatspi' 2>/dev/null || fail "pyatspi does not import in $python (python3-pyatspi)"
[ -x "$tela" ] || fail "no program at $tela"
rm -f "$out"/tela.log "$out"/bus.log "$out"/xvfb.log

start_display
say "Xvfb runs on $DISPLAY"
# The session bus and everything on it end with the session.
ATSPI_E2E_INSIDE=1 timeout -k 5 90 dbus-run-session -- bash "${BASH_SOURCE[0]}" "$tela" "$out" 2>"$out/session.log"
status=$?
[ "$status" -eq 0 ] || { cat "$out/session.log" >&2; fail "the session ended with status $status"; }
say "PASS"
