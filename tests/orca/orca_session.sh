#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Inside the private D-Bus session of orca_e2e.sh, on its display: the
# accessibility bus turned on as a desktop turns it on for a screen reader, a
# window manager, Orca writing what it says into a log, and the driver that
# starts the target, types and listens (orca_driver.py).
#
#   orca_session.sh <target> <folder for logs> <python> <program> [<argument>...]
set -uo pipefail

target=$1
out=$2
python=$3
shift 3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() {
    echo "orca_session: FAIL: $*" >&2
    exit 1
}
pids=()
cleanup() {
    local pid i
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || continue
        for ((i = 0; i < 30; i++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
    done
    [ -z "${home:-}" ] || rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A home of its own: Orca's settings start from its defaults (the desktop
# layout, Insert as the Orca key), and nothing is left behind.
home=$(mktemp -d)
mkdir -p "$home/run" && chmod 700 "$home/run"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
unset WAYLAND_DISPLAY

bus_up() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$out/bus.log" 2>&1 &
pids+=($!)
for ((i = 0; i < 150; i++)); do
    bus_up && break
    sleep 0.1
done
bus_up || fail "the accessibility bus did not answer within 15 s"
for property in IsEnabled ScreenReaderEnabled; do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
        string:org.a11y.Status string:$property variant:boolean:true >/dev/null ||
        fail "could not set $property on the accessibility bus"
done

openbox >"$out/openbox.log" 2>&1 &
pids+=($!)

# Orca writes a "SPEECH OUTPUT" line for each thing it says into its debug
# file. Behind a pseudo-terminal Python writes that file line by line instead
# of in blocks, so the driver reads each line as it is said.
script -qfec "orca --debug-file=/dev/stdout" /dev/null >"$out/orca.out" 2>&1 &
pids+=($!)

# Unbuffered, so that each step is in the log as it passes.
"$python" -u "$here/orca_driver.py" "$target" "$out" "$@"
