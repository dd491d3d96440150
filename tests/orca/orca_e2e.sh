#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A real screen reader hears the game: Orca, with its speech written down as
# text, reads a target (the Qt program, or a page in a browser) in a private
# D-Bus session with the accessibility bus on and a virtual X display with a
# window manager, while keys are typed as a player types them. The steps and
# what must be heard at each are the target's table, in target_<name>.py.
#
#   orca_e2e.sh <target> <folder for logs> <program> [<argument>...]
#
# Orca runs once per user, so the whole run holds /tmp/tela-orca.lock. Exits
# 77 (a skip) with its reason where Orca or a tool it needs is missing. It
# stops only the processes it started.
set -uo pipefail

target=${1:?usage: orca_e2e.sh <target> <folder for logs> <program> [<argument>...]}
out=${2:?usage: orca_e2e.sh <target> <folder for logs> <program> [<argument>...]}
shift 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$out" || exit 1
out=$(cd "$out" && pwd)

skip() {
    echo "orca_e2e: SKIP: $*"
    exit 77
}
say() { echo "orca_e2e: $*"; }
fail() {
    echo "orca_e2e: FAIL: $*" >&2
    exit 1
}

# Debian's own Python, where pyatspi and Orca's modules are installed.
python=/usr/bin/python3
for tool in orca speech-dispatcher Xvfb xdpyinfo xdotool openbox script flock dbus-run-session dbus-send \
    /usr/libexec/at-spi-bus-launcher "$python"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done
"$python" -c 'import pyatspi' 2>/dev/null || skip "pyatspi does not import in $python (python3-pyatspi)"
[ -f "$here/target_$target.py" ] || fail "no target named $target ($here/target_$target.py)"

# shellcheck source-path=SCRIPTDIR source=../e2e/x11_session.sh
source "$here/../e2e/x11_session.sh" || exit 1
session_init "$target"
cleanup() { [ -z "$xvfb_pid" ] || stop "$xvfb_pid"; }
trap cleanup EXIT
trap 'exit 130' INT TERM

# Two Orcas of one user cannot run at once: whoever runs one holds the lock.
exec 9>/tmp/tela-orca.lock
if ! flock -n 9; then
    say "waiting for another Orca run to end (/tmp/tela-orca.lock)"
    flock -w 300 9 || fail "another Orca run held /tmp/tela-orca.lock for 5 minutes"
fi
if pgrep -u "$(id -u)" -x orca >/dev/null; then
    skip "an Orca outside the lock runs for this user (pid $(pgrep -u "$(id -u)" -x orca | tr '\n' ' ')); Orca refuses to run twice"
fi

rm -f "$out"/*.log "$out"/orca.out
start_display
say "Xvfb runs on $DISPLAY"
timeout -k 5 150 dbus-run-session -- bash "$here/orca_session.sh" "$target" "$out" "$python" "$@" \
    2>"$out/session.log"
status=$?
case $status in
    0) say "PASS" ;;
    77) skip "$(tail -n 1 "$out/session.log")" ;;
    *)
        tail -n 40 "$out/session.log" >&2
        fail "the session ended with status $status; Orca's log is $out/orca.out"
        ;;
esac
