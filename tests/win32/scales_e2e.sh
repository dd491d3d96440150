#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tela.exe under wine started at each scale Windows offers (100, 125, 150 and
# 200 %, the prefix's LogPixels) and played: the window and its controls in
# proportion; every grid line one device pixel of silver and the enemy's square
# exactly (75,10,148), read off a screenshot; a typed "a" walking the player
# off its start cell; Tab to "fechar" and Enter on it ending the program with
# status 0.
#
#   scales_e2e.sh <tela.exe> <probe.exe> <wine-prefix.sh> <prefix> [<output folder>]
set -uo pipefail

tela=${1:?usage: scales_e2e.sh <tela.exe> <probe.exe> <wine-prefix.sh> <prefix> [<output folder>]}
probe=${2:?missing probe.exe}
prepare=${3:?missing wine-prefix.sh}
prefix=${4:?missing the prefix}
out=${5:-.}
mkdir -p "$out" || exit 1
out=$(cd "$out" && pwd)

# shellcheck source-path=SCRIPTDIR source=../e2e/x11_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/x11_session.sh" || exit 1

say() { echo "scales_e2e: $*"; }
fail() {
    echo "scales_e2e: FAIL: $*" >&2
    echo "scales_e2e: screenshots and logs are in $out" >&2
    exit 1
}

session_init tela.exe
server_up=0
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    [ -z "$tela_pid" ] || stop "$tela_pid"
    [ "$server_up" -eq 0 ] || timeout -k 5 30 wineserver -k >/dev/null 2>&1
    [ -z "$xvfb_pid" ] || stop "$xvfb_pid"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

for tool in Xvfb xdotool import convert od awk wine wineserver timeout; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh --win32 installs it)"
done
rm -f "$out"/shot-*.png "$out"/*.log "$out"/*.txt

start_display
"$prepare" "$prefix" >"$out/prefix.log" 2>&1 || fail "the wine prefix could not be made: $(cat "$out/prefix.log")"
timeout -k 5 30 wineserver -k >/dev/null 2>&1
server_up=1
"$prepare" --start "$prefix" >>"$out/prefix.log" 2>&1 || fail "wine does not start: $(cat "$out/prefix.log")"

set_ppi() {
    timeout -k 5 30 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        </dev/null >>"$out/prefix.log" 2>&1 || fail "could not set the resolution to $1 ppi"
}
trap 'set_ppi 96 >/dev/null 2>&1; cleanup' EXIT

# A layout length in device pixels, rounded as Windows' MulDiv rounds.
scaled() { echo $((($1 * ppi + 48) / 96)); }

run_probe() {
    timeout -k 5 60 wine "$probe" window >"$out/probe-$1.log" 2>&1 || fail "the probe could not read the window"
    tr -d '\r' <"$out/probe-$1.log" >"$out/probe-$1.txt"
}
report() { grep -m 1 -- "^$2" "$out/probe-$1.txt"; }

# Reads the board off a screenshot: the grid lines' pixels that are not silver
# or are wider than one device pixel, the cells filled wholly with the enemy's
# colour, and the pixels of that colour anywhere else; and the colours of the
# start cell (10,0).
read_board() {
    local name=$1 width height
    import -display "$DISPLAY" -window root "$out/shot-$name.png" || fail "import could not take a screenshot"
    width=$(scaled 380)
    height=$(scaled 342)
    read -r bad thick squares stray start_colours < <(
        convert "$out/shot-$name.png" -crop "${width}x$height+$grid_x+$grid_y" +repage -alpha off -depth 8 rgb:- |
            od -An -v -tx1 -w3 |
            awk -v ppi="$ppi" -v w="$width" -v h="$height" '
                function d(x) { return int((x * ppi + 48) / 96) }
                BEGIN {
                    # Which device column and row is a line, which cell the others belong to.
                    cx = 0; cy = 0
                    for (i = 0; i < 20; i++) line[d(19 * i + 19) - 1] = 1
                    for (x = 0; x < w; x++) { while (d(19 * (cx + 1)) <= x) cx++; col[x] = cx }
                    for (y = 0; y < h; y++) { while (d(19 * (cy + 1)) <= y) cy++; row[y] = cy }
                }
                {
                    x = (NR - 1) % w; y = int((NR - 1) / w); c = $1 $2 $3
                    colour[x, y] = c
                    if ((x in line) || (y in line)) {
                        if (c != "c0c0c0") bad++
                        next
                    }
                    k = col[x] "," row[y]
                    cells[k]++
                    if (c == "4b0a94") purple[k]++
                    if (k == "10,0") start[c]++
                }
                END {
                    # A line between cells has no silver beside it.
                    for (x in line) if (x + 1 < w)
                        for (r = 0; r < 18; r++) {
                            yy = d(19 * r + 9)
                            if (colour[x - 1, yy] == "c0c0c0" || colour[x + 1, yy] == "c0c0c0") thick++
                            if (colour[yy, x - 1] == "c0c0c0" || colour[yy, x + 1] == "c0c0c0") thick++
                        }
                    for (k in purple) if (purple[k] == cells[k]) squares = squares "(" k ")"; else stray += purple[k]
                    for (c in start) s = s c "x" start[c] ";"
                    print bad + 0, thick + 0, (squares == "" ? "none" : squares), stray + 0, (s == "" ? "none" : s)
                }')
}

for ppi in 96 120 144 192; do
    percent=$((ppi * 100 / 96))
    set_ppi "$ppi"
    timeout -k 5 120 wine "$tela" >"$out/tela-$ppi.log" 2>&1 &
    tela_pid=$!
    wait_until 30 "the window" find_window || fail "at $percent % no visible window named \"tela\" within 30 s"
    run_probe "$ppi"

    read -r _ _ _ width height < <(report "$ppi" "window ")
    [ "${width}x$height" = "$(scaled 490)x$(scaled 466)" ] ||
        fail "at $percent % the window is ${width}x$height, not $(scaled 490)x$(scaled 466)"
    grid_line=$(report "$ppi" "child TelaGrid ")
    case "$grid_line" in
        *"at $(scaled 8) 0 size $(scaled 401) $(scaled 369) client "*) ;;
        *) fail "at $percent % the grid is not $(scaled 401) x $(scaled 369) at $(scaled 8),0: '$grid_line'" ;;
    esac
    button_line=$(report "$ppi" 'child Button "fechar"')
    case "$button_line" in
        *"at $(scaled 336) $(scaled 376) size $(scaled 65) $(scaled 25) "*) ;;
        *) fail "at $percent % \"fechar\" is not $(scaled 65) x $(scaled 25) at $(scaled 336),$(scaled 376): '$button_line'" ;;
    esac
    read -r _ client_x client_y _ < <(report "$ppi" "client ")
    read -r -a grid_words <<<"$grid_line"
    # "child TelaGrid "" at X Y size W H client CW CH": the sunken edge is half
    # of what the client area lacks of the size.
    edge=$(((grid_words[7] - grid_words[10]) / 2))
    grid_x=$((client_x + $(scaled 8) + edge))
    grid_y=$((client_y + edge))

    painted_board() {
        read_board "start-$ppi"
        [ "$start_colours" != none ] && [[ $start_colours == *";"*";"* ]]
    }
    wait_until 10 "the first paint" painted_board || fail "at $percent % the board is not drawn within 10 s"
    [ "$bad" -eq 0 ] || fail "at $percent % $bad pixels of the grid lines are not silver"
    [ "$thick" -eq 0 ] || fail "at $percent % $thick grid lines are wider than one device pixel"
    case "$squares" in
        none | *")("*) fail "at $percent % the cells wholly in the enemy's colour are: $squares" ;;
    esac
    [ "$stray" -eq 0 ] || fail "at $percent % $stray pixels of the enemy's colour lie outside its square"
    say "at $percent % the window is ${width}x$height, its controls in proportion; every grid line one device pixel of silver; the enemy's square $squares exact"

    xdotool windowfocus --sync "$win" || fail "xdotool could not focus the window"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    xdotool mousemove --sync $((X + 5)) $((Y + 5)) || fail "xdotool could not move the pointer"
    xdotool key a || fail "xdotool could not type"
    left_start() {
        read_board "walked-$ppi"
        [[ $start_colours != *";"*";"* ]]
    }
    wait_until 5 "the player to leave (10,0)" left_start || fail "at $percent % a typed \"a\" did not move the player"

    # Enter on the focused button presses it, as Space does.
    xdotool key Tab || fail "xdotool could not type"
    focus_on_button() {
        timeout -k 5 60 wine "$probe" focus 2>/dev/null | tr -d '\r' | grep -qxF 'focus Button "fechar"'
    }
    wait_until 10 "the focus to reach \"fechar\"" focus_on_button || fail "at $percent % Tab did not take the focus to \"fechar\""
    xdotool key Return || fail "xdotool could not type"
    wait_for_exit 10 "Enter on \"fechar\" at $percent %"
    say "at $percent % \"a\" walked the player; Tab and Enter on \"fechar\" ended the game"
done
say "PASS"
