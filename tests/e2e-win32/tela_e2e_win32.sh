#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tela.exe under wine in a virtual X display of its own, played as a player
# plays it: the window "tela" in its place with its controls, the enemy's purple
# square on the screen, a typed "a" walking the player left, Tab moving the
# focus to "fechar" and back, Enter in the grid stopping the player and pressing
# nothing, the current cell and the selection moved by the mouse and the arrow
# keys, a click on "fechar" ending the program with status 0; a second game
# ended the same way by the title bar's close button; then a third game played to
# its end, where the box ":/" "Game Over" closes with Return and the program ends
# with status 0; then the whole layout scaled at 144 pixels per inch; last, the
# window destroyed by another program ends the game.
#
#   tela_e2e_win32.sh <tela.exe> <probe.exe> <wine-prefix.sh> <prefix> [<output folder>]
#
# The prefix is this test's own: the script starts its wine server against its
# own display and stops it at the end, with the display, and nothing else.
# Screenshots and logs stay in the output folder for a look afterwards.
set -uo pipefail

tela=${1:?usage: tela_e2e_win32.sh <tela.exe> <probe.exe> <wine-prefix.sh> <prefix> [<output folder>]}
probe=${2:?missing probe.exe}
prepare=${3:?missing wine-prefix.sh}
prefix=${4:?missing the prefix}
out=${5:-.}
mkdir -p "$out" || exit 1
out=$(cd "$out" && pwd)

here=$(dirname "${BASH_SOURCE[0]}")
say_as=tela_e2e_win32
# The display, the prefix's wine server and the traps that stop them, shared
# with the other tests of the Windows program; the waits and reading the board
# off a screenshot come with the display, shared with the test of the Linux
# program.
# shellcheck source-path=SCRIPTDIR source=../package/win32_session.sh
source "$here/../package/win32_session.sh" || exit 1

# In place of the session's own: this one names the screenshots too.
fail() {
    echo "tela_e2e_win32: FAIL: $*" >&2
    local log
    for log in "$out"/tela-*.log "$out"/probe-*.log; do
        [ -s "$log" ] || continue
        echo "--- $(basename "$log"):" >&2
        tail -n 20 "$log" >&2
    done
    echo "tela_e2e_win32: screenshots and logs are in $out" >&2
    exit 1
}

[ -f "$tela" ] || fail "no program at $tela"
[ -f "$probe" ] || fail "no probe at $probe"
rm -f "$out"/shot-*.png "$out"/*.log

# --- A display of our own, and wine on it --------------------------------------------

win32_begin "$here/../e2e/x11_session.sh" "$probe" "$prepare" "$prefix" import convert od awk

# The screen's resolution as Windows reports it to programs started afterwards.
set_ppi() {
    timeout -k 5 30 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        </dev/null >>"$out/prefix.log" 2>&1 || fail "could not set the resolution to $1 ppi"
}
set_ppi 96

# Windows paths for the programs wine runs: drive Z: is the root.
winpath() { echo "Z:${1//\//\\}"; }

run_probe() {
    local name=$1
    shift
    timeout -k 5 60 wine "$probe" "$@" >"$out/probe-$name.log" 2>&1
    local status=$?
    tr -d '\r' <"$out/probe-$name.log" >"$out/probe-$name.txt"
    return $status
}

# The line of the probe's report that starts with these words, or nothing.
report() { grep -m 1 -- "^$2" "$out/probe-$1.txt"; }
expect_line() {
    local name=$1 line=$2
    grep -qxF -- "$line" "$out/probe-$name.txt" ||
        fail "the probe's \"$name\" report lacks the line '$line'; it says: $(tr '\n' '|' <"$out/probe-$name.txt")"
}

start_tela() {
    local name=$1
    timeout -k 5 300 wine "$tela" >"$out/tela-$name.log" 2>&1 &
    tela_pid=$!
    wait_until 30 "the window" find_window || fail "no visible window named \"tela\" within 30 s"
}

# Without a window manager keys go to the focused window under the pointer.
focus_window() {
    xdotool windowfocus --sync "$1" || fail "xdotool could not focus the window"
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove --sync $((X + 5)) $((Y + 5)) || fail "xdotool could not move the pointer"
}

# --- Reading the board off the screen ------------------------------------------------

# shot reads the board at grid_x, grid_y, which come from the probe's report
# below. One pixel of a screenshot, as six hex digits:
pixel_at() {
    convert "$out/shot-$1.png" -crop "1x1+$2+$3" +repage -alpha off -depth 8 rgb:- | od -An -v -tx1 | tr -d ' \n'
}

# === A first game: the window, the board, steering, focus, the close button ==========

start_tela first
say "the window is up"

eval "$(xdotool getwindowgeometry --shell "$win")"
# Wine draws the frame itself in an undecorated X window: the X window is the
# whole form, frame and caption included.
form_bounds tela
[ "$X,$Y" = "$bounds_left,$bounds_top" ] || fail "the X window is at $X,$Y, expected $bounds_left,$bounds_top"
[ "${WIDTH}x$HEIGHT" = "${bounds_width}x$bounds_height" ] ||
    fail "the X window is ${WIDTH}x$HEIGHT, expected ${bounds_width}x$bounds_height"

run_probe window window || fail "the probe could not read the window"
expect_line window "window $bounds_left $bounds_top $bounds_width $bounds_height"
expect_line window "style caption=1 sizable=1 sysmenu=1 minimize=1 maximize=1"
grid_line=$(report window "child TelaGrid ")
form_bounds mat
# Inside its 2-pixel sunken edge.
grid_place="at $bounds_left $bounds_top size $bounds_width $bounds_height client $((bounds_width - 4)) $((bounds_height - 4))"
case "$grid_line" in
    *"$grid_place visible=1 tabstop=1 sunken=1 vscroll=0") ;;
    *) fail "the grid is not a sunken control $grid_place: '$grid_line'" ;;
esac
# The log starts with the line "log"; each tick adds "-1", "0" or "1".
memo_line=$(report window "child Edit ")
memo_pattern='^child Edit "log(\\n(-1|0|1))*" at 432 80 size 185 265 .* visible=0 tabstop=1 sunken=1 vscroll=1$'
[[ $memo_line =~ $memo_pattern ]] ||
    fail "the log is not a hidden 185 x 265 edit at 432,80 with a vertical scroll bar holding the log: '$memo_line'"
form_bounds Button1
expect_line window "child Button \"fechar\" at $bounds_left $bounds_top size $bounds_width $bounds_height client $bounds_width $bounds_height visible=1 tabstop=1 sunken=0 vscroll=0"
label_line=$(report window "child Static ")
case "$label_line" in
    *'at 416 8 size '*'visible=1 tabstop=0 '*) ;;
    *) fail "the score label is not at 416,8: '$label_line'" ;;
esac
expect_line window 'focus TelaGrid ""'
say "the form stands at 452,238, 490 x 466, sizable with its caption buttons; its controls are in place; the grid has the focus"

read -r _ client_x client_y _ < <(report window "client ")
[ -n "$client_y" ] || fail "no client area in the probe's report"
place_grid "$client_x" "$client_y"

wait_until 10 "the first paint" painted || fail "the board is not drawn within 10 s"
[ "$bad_lines" -eq 0 ] || fail "$bad_lines pixels of the grid lines are not silver (#$line_hex)"

# The classic button face of the test prefix, right of the grid below the score.
face=$(pixel_at start $((client_x + 440)) $((client_y + 300)))
[ "$face" = "d4d0c8" ] || fail "the form's background is #$face, expected the classic button face #d4d0c8"
say "the form is painted in the classic button face, the grid lines in silver"

enemy=""
for ((r = 0; r < 18; r++)); do
    for ((c = 0; c < 20; c++)); do
        p=${purple[$c,$r]}
        if [ "$p" -eq 324 ]; then
            enemy+=" ($c,$r)"
        elif [ "$p" -gt 0 ]; then
            fail "cell ($c,$r) holds $p pixels of the enemy's colour, not a whole square"
        fi
    done
done
enemy=${enemy# }
case "$enemy" in
    "") fail "no cell filled with the enemy's colour #$enemy_hex" ;;
    *" "*) fail "more than one enemy square: $enemy" ;;
esac
say "the enemy's square, exactly (75,10,148), fills cell $enemy"

player=${pixels[10,0]}
[ "$player" != "${pixels[9,0]}" ] || fail "the player's cell (10,0) looks like the dot beside it"

focus_window "$win"
xdotool key a || fail "xdotool could not type"
leaving_start
wait_until 5 "the player to reach the wall" at_wall || fail "the player did not reach (6,0) within 5 s"
say "a typed \"a\" walked the player left from (10,0) to the wall at (5,0), clearing the cells behind it"

# Enter is a character like any other to the grid: it stops the player, and it
# presses no button.
player_col() {
    local c
    for ((c = 6; c <= 14; c++)); do
        [ "${pixels[$c,0]}" = "$player" ] && echo "$c" && return
    done
}
# Enter comes once the player has left the wall, well before it would reach the
# wall at (15,0), so a player still walking would show.
walked_right() {
    shot enter-0
    local c
    c=$(player_col)
    [ -n "$c" ] && [ "$c" -ge 7 ]
}
# Stopped means two shots further apart than a tick agree.
stood_still() {
    shot enter-1
    stopped_at=$(player_col)
    sleep 0.7
    shot enter-2
    [ -n "$stopped_at" ] && [ "$stopped_at" = "$(player_col)" ]
}
# One try: "d", then Enter once the player is on its way. It fails only when
# the player stood still at the wall (14,0), where Enter and the wall look alike.
enter_stops_the_player() {
    if [ "${1:-}" = together ]; then
        # Both keys in one go, which no load can come between: an Enter that
        # stops nothing leaves the player walking on to the wall.
        xdotool key d Return
    else
        xdotool key d
        wait_until 5 "\"d\" to walk the player right" walked_right || fail "\"d\" did not walk the player right from (6,0)"
        xdotool key Return
    fi
    wait_until 5 "the player to stop after Enter" stood_still ||
        fail "the player went on after Enter: at ($stopped_at,0), 0.7 s later at ($(player_col),0)"
    kill -0 "$tela_pid" 2>/dev/null || fail "Enter in the grid ended the program"
    [ "$stopped_at" -lt 14 ]
}
# A loaded machine may hand Enter over only once the player has reached the
# wall; then it walks back and tries again, the second time with Enter right
# behind "d". An Enter that stops nothing fails every try.
for ((try = 1; ; try++)); do
    if [ "$try" -eq 1 ]; then enter_stops_the_player && break; else enter_stops_the_player together && break; fi
    [ "$try" -lt 3 ] || fail "the player went on after Enter to the wall at ($stopped_at,0) in all $try tries"
    say "the player reached the wall before Enter came; back to (6,0) for another try"
    xdotool key a
    wait_until 10 "the player to walk back to the wall" at_wall || fail "\"a\" did not take the player back to (6,0)"
done
run_probe enter focus || fail "the probe could not read the focus"
expect_line enter 'focus TelaGrid ""'
say "\"d\" turned the player right; Enter stopped it at ($stopped_at,0) and pressed no button"

# The probe reads the focus until it is where it should be or the time is up.
focus_is() {
    run_probe "$1" focus && grep -qxF -- "$2" "$out/probe-$1.txt"
}
xdotool key Tab
wait_until 10 "the focus to move" focus_is tab 'focus Button "fechar"' || expect_line tab 'focus Button "fechar"'
# Typed characters go to the button now, which does nothing with them.
xdotool key a
sleep 0.7
shot after-tab
[ "${pixels[$stopped_at,0]}" = "$player" ] || fail "\"a\" typed with the focus on \"fechar\" moved the player"
xdotool key shift+Tab
wait_until 10 "the focus to move back" focus_is backtab 'focus TelaGrid ""' || expect_line backtab 'focus TelaGrid ""'
say "Tab takes the focus to \"fechar\" past the hidden log, where keys do not steer; Shift+Tab back"

# The current cell and the selection: a click, a Shift+click, the arrow keys.
# Selected cells show the classic highlight colour, the current cell of the
# focused grid its normal colours and the dotted frame.
highlight=0a246a
# The dotted focus frame: black dots along the cell's top row, where no text
# reaches.
framed() { [ "$(echo "${pixels[$1,$2]:0:108}" | fold -w 6 | grep -c '^000000$')" -ge 4 ]; }
click_cell() {
    xdotool mousemove --sync $((grid_x + $1 * 19 + 9)) $((grid_y + $2 * 19 + 9)) || fail "xdotool could not move"
    shift 2
    xdotool "$@" || fail "xdotool could not click"
}
# The first of the cells (col,row) given whose main colour is not this one, or
# nothing.
first_cell_not() {
    local colour=$1 cell
    shift
    for cell in "$@"; do
        [ "$(ground "${cell%,*}" "${cell#*,}")" = "$colour" ] || { echo "$cell"; return; }
    done
}
expect_cells() {
    local colour=$1 what=$2 cell
    shift 2
    cell=$(first_cell_not "$colour" "$@")
    [ -z "$cell" ] || fail "cell ($cell) is not $what: $(describe "${cell%,*}" "${cell#*,}")"
}
# The screen is read until the last highlighted cell shows; the checks that
# follow then say what is wrong, if anything.
highlighted_by() {
    shot "$1"
    shift
    [ -z "$(first_cell_not "$highlight" "$@")" ]
}
click_cell 2 2 click 1
click_cell 4 3 keydown shift click 1 keyup shift
wait_until 5 "the selection to show" highlighted_by selection 2,2 4,2 3,3
expect_cells "$highlight" "highlighted" 2,2 3,2 4,2 2,3 3,3
expect_cells ffffff "in the normal colours" 4,3 5,3 1,2 2,4
framed 4 3 || fail "the current cell (4,3) has no focus frame: $(describe 4 3)"
! framed 3 3 || fail "the focus frame shows on (3,3), which is not the current cell"
xdotool key Right shift+Down
wait_until 5 "the selection to move" highlighted_by arrows 5,3
expect_cells "$highlight" "highlighted" 5,3
expect_cells ffffff "in the normal colours" 2,2 4,2 3,3 4,3 5,4
framed 5 4 || fail "the current cell (5,4) has no focus frame: $(describe 5 4)"
! framed 4 3 || fail "the focus frame stayed on (4,3)"
say "a click and a Shift+click select (2,2) to (4,3); Right and Shift+Down make (5,3) to (5,4) the selection"

click_fechar "$client_x" "$client_y"
wait_for_exit 10 "the click on \"fechar\""

# === A game closed by its title bar ===================================================

start_tela closed
run_probe title window || fail "the probe could not read the window"
read -r _ close_x close_y < <(report title "close-button ")
[ -n "$close_y" ] || fail "the title bar has no close button"
focus_window "$win"
xdotool mousemove --sync "$close_x" "$close_y" click 1 || fail "xdotool could not click"
wait_for_exit 10 "a click on the title bar's close button"

# === A game played to its end ===================================================

start_tela second
focus_window "$win"
say "a last game: the probe chases the enemy and says the keys, xdotool types them"
keys=0
while read -r key; do
    key=${key%$'\r'}
    case "$key" in
        box) break ;;
        [adsw])
            xdotool key "$key" || fail "xdotool could not type"
            keys=$((keys + 1))
            ;;
    esac
done < <(timeout -k 5 200 wine "$probe" chase 180 2>"$out/probe-chase.log")
kill -0 "$tela_pid" 2>/dev/null || fail "tela.exe ended before its game-over box was dismissed"
say "the game is over after $keys keys"

run_probe box box 10 || fail "the probe found no game-over box"
expect_line box 'box ":/"'
expect_line box 'text "Game Over"'
expect_line box 'icons 0'
expect_line box 'owner "tela" enabled=0'
buttons=$(grep -c '^button' "$out/probe-box.txt")
[ "$buttons" -eq 1 ] || fail "the box has $buttons buttons, expected OK alone"
expect_line box 'button "OK"'
shot box
say "the box \":/\" says \"Game Over\" with one OK button and no icon; the form is disabled under it"

box_window=$(xdotool search --onlyvisible --name '^:/$' 2>/dev/null | head -n 1)
[ -n "$box_window" ] || fail "the box has no X window"
focus_window "$box_window"
xdotool key Return || fail "xdotool could not type"
wait_for_exit 10 "Return in the game-over box"

# === The form at 144 pixels per inch ===================================================

# Everything the layout says scales by 1.5: positions, sizes and fonts. The
# window, 735 x 699 at 678,357, would reach past the 1280 x 1024 screen, so it
# is moved into it, keeping its size: its layout place 363,216 (the 853 x 682
# layout pixels of the screen less its own 490 x 466) is 545,324 on the screen.
set_ppi 144
start_tela ppi144
run_probe ppi144 window || fail "the probe could not read the window"
set_ppi 96
expect_line ppi144 "window 545 324 735 699"
grid_line=$(report ppi144 "child TelaGrid ")
case "$grid_line" in
    *'at 12 0 size 602 554 '*) ;;
    *) fail "at 144 ppi the grid is not 602 x 554 at 12,0: '$grid_line'" ;;
esac
button_line=$(report ppi144 'child Button "fechar"')
case "$button_line" in
    *'at 504 564 size 98 38 '*) ;;
    *) fail "at 144 ppi \"fechar\" is not 98 x 38 at 504,564: '$button_line'" ;;
esac
label_line=$(report ppi144 "child Static ")
case "$label_line" in
    *'at 624 12 size '*) ;;
    *) fail "at 144 ppi the score label is not at 624,12: '$label_line'" ;;
esac
say "at 144 ppi the form stands at 545,324 inside the screen, 735 x 699, its controls scaled alike"
read -r _ client_x client_y _ < <(report ppi144 "client ")
focus_window "$win"
xdotool mousemove --sync $((client_x + 504 + 49)) $((client_y + 564 + 19)) click 1 || fail "xdotool could not click"
wait_for_exit 10 "the click on \"fechar\" at 144 ppi"

# === The window destroyed by another program =============================================

# xdotool windowclose destroys the X window behind the form; the game ends as a
# close would. Wine's own X11 driver may touch the dead window first, and then
# Xlib ends the process with status 1 and a BadWindow error before the form has
# noticed. That race is wine's, so the step is tried again, up to six times,
# and must once end with status 0; any other end fails at once. Alone the
# first try ends with 0; under the load of a parallel ctest wine wins the race
# more often, and once it won three tries in a row.
destroyed=0
for try in 1 2 3 4 5 6; do
    start_tela "destroyed-$try"
    xdotool windowclose "$win" || fail "xdotool could not destroy the window"
    deadline=$((SECONDS + 10))
    while kill -0 "$tela_pid" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "tela.exe still runs 10 s after another program destroyed the window"
        sleep 0.1
    done
    wait "$tela_pid"
    status=$?
    tela_pid=""
    if [ "$status" -eq 0 ]; then
        destroyed=1
        break
    fi
    if [ "$status" -ne 1 ] || ! grep -q "BadWindow" "$out/tela-destroyed-$try.log"; then
        fail "tela.exe ended with status $status after another program destroyed the window, expected 0"
    fi
    say "try $try: wine's X11 driver met the destroyed window first (status 1, BadWindow); again"
done
[ "$destroyed" -eq 1 ] || fail "in six tries wine's X11 driver always ended tela.exe before the form noticed"
say "after another program destroyed the window tela.exe ended with status 0"

say "PASS"
