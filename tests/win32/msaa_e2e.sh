#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real tela.exe under wine as a screen reader sees it from another
# process: the board as a table of named cells, the player's cell, the focus
# moving with an arrow, renamed cells, the score's name and a reading key's
# answer heard from a live region.
#
#   msaa_e2e.sh <tela.exe> <msaa_client.exe> <wine-prefix.sh> <prefix> <output folder>
set -uo pipefail
tela=${1:?usage: msaa_e2e.sh <tela.exe> <msaa_client.exe> <wine-prefix.sh> <prefix> <output folder>}
client=${2:?missing msaa_client.exe}
prepare=${3:?missing wine-prefix.sh}
prefix=${4:?missing the prefix}
out=${5:?missing the output folder}
mkdir -p "$out" || exit 1
out=$(cd "$out" && pwd)

here=$(dirname "${BASH_SOURCE[0]}")
say_as=msaa_e2e
# The display, the prefix's wine server and the traps that stop them, shared
# with the other tests of the Windows program; no probe is needed here.
# shellcheck source-path=SCRIPTDIR source=../package/win32_session.sh
source "$here/../package/win32_session.sh" || exit 1
win32_begin "$here/../e2e/x11_session.sh" "" "$prepare" "$prefix"

timeout -k 5 300 wine "$tela" </dev/null >"$out/tela.log" 2>&1 &
tela_pid=$!
wait_until 30 "the window" find_window || fail "no visible window named \"tela\" within 30 s"
xdotool windowfocus --sync "$win" || fail "xdotool could not focus the window"

run_client() {
    local name=$1
    timeout -k 5 60 wine "$client" "$name" </dev/null >"$out/client-$name.log" 2>&1
    local status=$?
    tr -d '\r' <"$out/client-$name.log" >"$out/client-$name.txt"
    [ "$status" -eq 0 ] || fail "the client's \"$name\" ended with status $status"
}
expect_line() {
    grep -qxF -- "$2" "$out/client-$1.txt" ||
        fail "the client's \"$1\" report lacks the line '$2'; it says: $(tr '\n' '|' <"$out/client-$1.txt")"
}
expect_match() {
    grep -qE -- "$2" "$out/client-$1.txt" ||
        fail "the client's \"$1\" report has no line like '$2'; it says: $(tr '\n' '|' <"$out/client-$1.txt")"
}

# The start board: the player on the first row, between dots and walls.
run_client table
expect_line table "role table"
expect_line table "name board"
expect_line table "children 360"
expect_line table "columns 20"
expect_line table "cells all"
expect_line table "you 11 1"
expect_line table "row 1 dot dot dot dot dot wall dot dot dot dot you dot dot dot dot wall dot dot dot dot"
[ "$(grep -c '^row ' "$out/client-table.txt")" -eq 18 ] || fail "the table has not 18 rows"
# The enemy stands somewhere on the board, named for what it is.
expect_match table '^row [0-9]+ .*\benemy\b'
current=$(grep -m 1 '^focus ' "$out/client-table.txt" | cut -d' ' -f2)
[ "$current" != none ] || fail "the table's focus is on no cell"
say "the table: 18 rows of 20 named cells, the player at column 11 of row 1, the focus on cell $current"

# Down moves the reading cursor one row: the focus lands on the cell below.
run_client events
expect_line events "focus cell $((current + 20))"
expect_line events "renamed cells some"
expect_match events '^live "column 11, row 1; left [a-z]+, right [a-z]+, up edge, down [a-z]+"$'
expect_match events '^label "score -?[0-9]+"$'
say "heard: the focus on cell $((current + 20)), renamed cells, F2's answer, the score's name"
say "passed"
