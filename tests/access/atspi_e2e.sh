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
rm -f "$out"/tela.log "$out"/bus.log "$out"/xvfb.log "$out"/session.log

start_display
say "Xvfb runs on $DISPLAY"
# The session bus and everything on it end with the session.
timeout -k 5 90 dbus-run-session -- bash "$here/atspi_session.sh" "$tela" "$out" "$python" 2>"$out/session.log"
status=$?
[ "$status" -eq 0 ] || { cat "$out/session.log" >&2; fail "the session ended with status $status"; }
say "PASS"
