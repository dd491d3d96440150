#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# On Wayland the window's app_id is the desktop id, the name of the desktop
# entry without ".desktop", so that the compositor links the window to its
# entry and icon. The program runs on a headless weston of its own, and the
# protocol log shows what it asked for.
#
#   wayland_app_id.sh <tela binary> <application id> <folder for logs>
set -uo pipefail
tela=${1:?usage: wayland_app_id.sh <tela binary> <application id> <folder for logs>}
id=${2:?missing the application id}
out=${3:?missing the folder for logs}
mkdir -p "$out" || exit 1
say() { echo "wayland_app_id: $*"; }
fail() {
    echo "wayland_app_id: FAIL: $*" >&2
    [ ! -s "$out/weston.log" ] || { echo "--- what weston printed:" >&2; tail -n 20 "$out/weston.log" >&2; }
    exit 1
}
command -v weston >/dev/null || fail "weston is not installed (scripts/setup.sh installs it)"

runtime=$(mktemp -d)
chmod 700 "$runtime"
weston_pid="" tela_pid=""
# Only for stop(), which ends our children by PID alone.
# shellcheck source-path=SCRIPTDIR source=x11_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/x11_session.sh" || exit 1
cleanup() {
    [ -z "$tela_pid" ] || stop "$tela_pid"
    [ -z "$weston_pid" ] || stop "$weston_pid"
    rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The socket lives in a runtime folder of our own, so no other compositor on
# this machine is ever in the way.
socket="tela-wayland"
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
    --width=1280 --height=1024 --no-config >"$out/weston.log" 2>&1 </dev/null &
weston_pid=$!
for ((i = 0; i < 150; i++)); do
    [ -S "$runtime/$socket" ] && break
    kill -0 "$weston_pid" 2>/dev/null || fail "weston ended before it listened"
    sleep 0.1
done
[ -S "$runtime/$socket" ] || fail "weston did not listen within 15 s"

# Under AddressSanitizer, libwayland-client and Qt's Wayland plugin (unloaded
# by then, so no suppression can name it) leave allocations at exit; what
# this test is about is the app_id, and the leak checks run on X11 elsewhere.
env -u DISPLAY -u QT_QPA_PLATFORMTHEME XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$tela" >"$out/tela.log" 2>&1 </dev/null &
tela_pid=$!

# The shell's requests for the window, once it is on the screen.
asked() { grep -o 'xdg_toplevel@[0-9]*\.set_app_id("[^"]*")' "$out/tela.log" | head -n 1; }
for ((i = 0; i < 200; i++)); do
    [ -n "$(asked)" ] && break
    kill -0 "$tela_pid" 2>/dev/null || { wait "$tela_pid"; fail "tela ended with status $? before it set an app_id: $(grep -v '^\[' "$out/tela.log" | tail -n 5)"; }
    sleep 0.1
done
request=$(asked)
[ -n "$request" ] || fail "tela set no app_id within 20 s"
app_id=$(sed 's/.*set_app_id("\(.*\)")/\1/' <<<"$request")
[ "$app_id" = "$id" ] || fail "the window's app_id is '$app_id', expected the desktop id '$id'"
say "the window's app_id is $app_id"

# SIGTERM ends the game as closing it does, with status 0.
kill -TERM "$tela_pid"
for ((i = 0; i < 100; i++)); do
    kill -0 "$tela_pid" 2>/dev/null || break
    sleep 0.1
done
wait "$tela_pid"
status=$?
tela_pid=""
[ "$status" -eq 0 ] || fail "tela ended with status $status after SIGTERM"
say "PASS"
