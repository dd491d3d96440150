# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# say_as and out are the sourcing script's, set before it sources this file.
# shellcheck disable=SC2154
# What the tests of the Windows program and its packages share: a virtual X
# display and a wine prefix of their own, and a short game of a tela.exe on
# them. Sourcing this file only defines functions; win32_begin sets the traps
# that stop what they started.
#
# The sourcing script sets say_as (its name in messages) and out, then calls
#   win32_begin <x11_session.sh> <probe.exe> <wine-prefix.sh> <prefix> [<tool>...]
# which checks that the tools it needs besides wine and the display's are
# there, starts the display and the prefix's wine server, and sets the traps;
# a script may define its own fail afterwards. A script that starts servers
# of its own for wine to use does the two halves itself: win32_prepare (the
# same arguments: the checks and the traps), then its servers, each PID added
# to win32_children for the traps to stop, then win32_wine. Afterwards
#   win32_play <tela.exe> walk|close
# which starts the program from its own folder, waits for its window, and with
# "walk" types "a" and sees the player leave its start; then it clicks
# "fechar" and expects status 0. win32_start <tela.exe> and win32_close do the
# first and the last half of that alone, for a script that does something
# while the game runs.

say() { echo "$say_as: $*"; }
fail() {
    echo "$say_as: FAIL: $*" >&2
    local log
    for log in "$out"/*.log; do
        [ -s "$log" ] || continue
        echo "--- $(basename "$log"):" >&2
        tail -n 20 "$log" >&2
    done
    exit 1
}

win32_begin() {
    win32_prepare "$@"
    win32_wine
}

win32_prepare() {
    local session=$1
    probe=$2 prepare=$3 prefix=$4
    shift 4
    # shellcheck source=../e2e/x11_session.sh
    source "$session" || exit 1
    session_init tela.exe
    server_up=0
    win32_children=()
    trap win32_cleanup EXIT
    trap 'exit 130' INT TERM
    for tool in Xvfb xdpyinfo xdotool wine wineserver timeout "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh --win32 installs it)"
    done
}

win32_wine() {
    # winemenubuilder would copy the installer's Start-menu entries into this
    # machine's own menus, outside the prefix.
    export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    start_display
    say "Xvfb runs on $DISPLAY"
    "$prepare" "$prefix" >"$out/prefix.log" 2>&1 || fail "the wine prefix could not be made"
    # A server left from an earlier run would hold on to a display that is gone.
    timeout -k 5 30 wineserver -k >/dev/null 2>&1
    server_up=1
    "$prepare" --start "$prefix" >>"$out/prefix.log" 2>&1 || fail "wine does not start"
}

# The script's own servers stop after wine, which may use them, the last
# started first.
win32_cleanup() {
    [ -z "$tela_pid" ] || stop "$tela_pid"
    [ "$server_up" -eq 0 ] || timeout -k 5 30 wineserver -k >/dev/null 2>&1
    local i
    for ((i = ${#win32_children[@]} - 1; i >= 0; i--)); do
        stop "${win32_children[i]}"
    done
    [ -z "$xvfb_pid" ] || stop "$xvfb_pid"
}

win32_start() {
    local exe=$1 name
    name=$(basename "$(dirname "$exe")")
    (cd "$(dirname "$exe")" && exec timeout -k 5 120 wine "$exe") >"$out/tela-$name.log" 2>&1 &
    tela_pid=$!
    wait_until 30 "the window" find_window || fail "no visible window named \"tela\" within 30 s"
    say "the window of $exe is up"

    timeout -k 5 60 wine "$probe" window >"$out/probe.txt" 2>&1 || fail "the probe could not read the window"
    client_x="" client_y=""
    read -r _ client_x client_y _ < <(tr -d '\r' <"$out/probe.txt" | grep -m 1 '^client ')
    [ -n "$client_y" ] || fail "no client area in the probe's report: $(cat "$out/probe.txt")"
}

win32_close() {
    click_fechar "$client_x" "$client_y"
    wait_for_exit 10 "the click on \"fechar\""
}

win32_play() {
    local exe=$1 mode=$2
    win32_start "$exe"
    if [ "$mode" = walk ]; then
        place_grid "$client_x" "$client_y"
        wait_until 10 "the first paint" painted || fail "the board is not drawn within 10 s"
        player=${pixels[10,0]}
        xdotool windowfocus --sync "$win" || fail "xdotool could not focus the window"
        xdotool mousemove --sync $((client_x + 5)) $((client_y + 5)) || fail "xdotool could not move the pointer"
        xdotool key a || fail "xdotool could not type"
        leaving_start
        say "a typed \"a\" walks the player left from (10,0)"
    fi
    win32_close
}
