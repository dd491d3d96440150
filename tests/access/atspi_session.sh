#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Inside the private D-Bus session of atspi_e2e.sh, on its display: the
# accessibility bus turned on as a desktop turns it on, the game, and the
# AT-SPI client that reads it.
#
#   atspi_session.sh <tela binary> <folder for logs> <python>
set -uo pipefail

tela=$1
out=$2
python=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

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
trap 'exit 130' INT TERM

bus_up() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$out/bus.log" 2>&1 &
bus_pid=$!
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
