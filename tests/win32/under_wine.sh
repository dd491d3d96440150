#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test program of the Windows build under wine, in a virtual X display and
# a wine prefix of its own: windows cannot be made without a display, and a
# prefix whose desktop started without one would go on without it.
#
#   under_wine.sh <wine-prefix.sh> <prefix> <output folder> <program.exe> [<argument>...]
set -uo pipefail
prepare=${1:?usage: under_wine.sh <wine-prefix.sh> <prefix> <output folder> <program.exe> [<argument>...]}
prefix=${2:?missing the prefix}
out=${3:?missing the output folder}
shift 3
mkdir -p "$out" || exit 1
out=$(cd "$out" && pwd)

# shellcheck source-path=SCRIPTDIR source=../e2e/x11_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/x11_session.sh" || exit 1
say() { echo "under_wine: $*"; }
fail() {
    echo "under_wine: $*" >&2
    exit 1
}
session_init "${1##*/}"

export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    timeout -k 5 30 wineserver -k >/dev/null 2>&1
    [ -z "$xvfb_pid" ] || stop "$xvfb_pid"
}
trap cleanup EXIT

start_display
"$prepare" --start "$prefix" </dev/null || fail "the wine prefix $prefix could not be prepared"
timeout -k 10 300 wine "$@" </dev/null
