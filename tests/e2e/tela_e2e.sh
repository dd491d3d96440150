#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program in a real, virtual X display, driven as a player drives it:
# the window "tela" appears where it belongs, the enemy shows as its purple
# square, a typed "a" walks the player left until the wall stops it, and a click
# on "fechar" ends the program with status 0. Given the desktop entry, the
# window's WM_CLASS is the one the entry's StartupWMClass names, so that a dock
# links the window to the entry and its icon.
#
#   tela_e2e.sh <tela binary> [<folder for screenshots and logs> [<desktop entry>]]
#
# It starts its own Xvfb on a display nobody else uses, so it can run beside
# other tests and other X servers. Screenshots and the logs of both programs stay
# in the folder for a look afterwards. It stops only the processes it started.
set -uo pipefail

tela=${1:?usage: tela_e2e.sh <tela binary> [<output folder>]}
out=${2:-.}
entry=${3:-}
mkdir -p "$out" || exit 1
out=$(cd "$out" && pwd)

# The display, the waits and reading the board off a screenshot, shared with the
# test of the Windows program.
# shellcheck source-path=SCRIPTDIR source=x11_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/x11_session.sh" || exit 1

say() { echo "tela_e2e: $*"; }

session_init tela
runtime_dir=""

cleanup() {
    [ -z "$tela_pid" ] || stop "$tela_pid"
    [ -z "$xvfb_pid" ] || stop "$xvfb_pid"
    [ -z "$runtime_dir" ] || rm -rf "$runtime_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "tela_e2e: FAIL: $*" >&2
    if [ -s "$out/tela.log" ]; then
        echo "--- what tela printed:" >&2
        cat "$out/tela.log" >&2
    fi
    echo "tela_e2e: screenshots and logs are in $out" >&2
    exit 1
}

for tool in Xvfb xdpyinfo xdotool import convert; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs it)"
done
[ -x "$tela" ] || fail "no program at $tela"
[ -z "$entry" ] || [ -f "$entry" ] || fail "no desktop entry at $entry"
rm -f "$out"/shot-*.png "$out"/window.png "$out"/tela.log "$out"/xvfb.log

# --- A display of our own ----------------------------------------------------------

start_display
say "Xvfb runs on $DISPLAY"

# --- The game ---------------------------------------------------------------------

runtime_dir=$(mktemp -d)
# Nothing of the caller's desktop may reach the game: it talks to our X server
# alone, at 96 ppi and without scaling.
env -u WAYLAND_DISPLAY -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_ENABLE_HIGHDPI_SCALING \
    -u QT_FONT_DPI -u QT_STYLE_OVERRIDE -u QT_QPA_PLATFORMTHEME \
    DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$runtime_dir" \
    "$tela" >"$out/tela.log" 2>&1 &
tela_pid=$!

wait_until 20 "the window" find_window || fail "no visible window named \"tela\" within 20 s"

eval "$(xdotool getwindowgeometry --shell "$win")"
wx=$X wy=$Y
say "window $win at $wx,$wy, size ${WIDTH}x$HEIGHT"
# With no window manager there is no frame: the X window is the client area and
# stands exactly where the form asked to be.
form_bounds tela
[ "$wx,$wy" = "$bounds_left,$bounds_top" ] || fail "window at $wx,$wy, expected $bounds_left,$bounds_top"
[ "${WIDTH}x$HEIGHT" = "${bounds_width}x$bounds_height" ] ||
    fail "window size ${WIDTH}x$HEIGHT, expected ${bounds_width}x$bounds_height"

# --- Reading the board off the screen ---------------------------------------------

# The grid stands where the form puts it, with a 2-pixel sunken border; each
# cell is 18 pixels square with a 1-pixel line to its right and below it.
place_grid "$wx" "$wy"

full_purple_cells() {
    local c r list=""
    for ((r = 0; r < 18; r++)); do
        for ((c = 0; c < 20; c++)); do
            [ "${purple[$c,$r]}" -eq 324 ] && list+=" ($c,$r)"
        done
    done
    echo "${list# }"
}
stray_purple_cells() {
    local c r p list=""
    for ((r = 0; r < 18; r++)); do
        for ((c = 0; c < 20; c++)); do
            p=${purple[$c,$r]}
            [ "$p" -gt 0 ] && [ "$p" -lt 324 ] && list+=" ($c,$r): $p px"
        done
    done
    echo "${list# }"
}

wait_until 10 "the first paint" painted ||
    fail "the board is not drawn within 10 s; cell (10,0) shows $(describe 10 0), cell (9,0) $(describe 9 0)"

[ "$bad_lines" -eq 0 ] || fail "$bad_lines pixels of the grid lines are not silver (#$line_hex) in shot-start.png"
# The window alone, as software centres show it: assets/screenshots/ keeps one
# such picture for the metainfo.
import -display "$DISPLAY" -window "$win" "$out/window.png" || fail "import could not take the window's picture"

# The icon comes just after the first frame, in every size the program has.
icon_sizes() { xprop -id "$win" _NET_WM_ICON 2>/dev/null | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | tr '\n' ' '; }
has_icon() { [ "$(icon_sizes)" = "Icon (128 x 128) Icon (32 x 32) Icon (48 x 48) Icon (64 x 64) Icon (96 x 96) " ]; }
wait_until 5 "the window's icon" has_icon || fail "the window's icon has the sizes '$(icon_sizes)', expected 32 to 128"
say "the window has the program's icon in its five sizes"

# WM_CLASS is two strings, the instance and the class; docks match the
# entry's StartupWMClass against the class, some against the instance.
if [ -n "$entry" ]; then
    wm_class=$(xprop -id "$win" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = //p')
    startup=$(sed -n 's/^StartupWMClass=//p' "$entry")
    [ -n "$startup" ] || fail "the desktop entry $entry has no StartupWMClass"
    [ "$wm_class" = "\"$startup\", \"$startup\"" ] ||
        fail "the window's WM_CLASS is '$wm_class', but the desktop entry's StartupWMClass is '$startup'"
    say "the window's WM_CLASS $wm_class is the desktop entry's StartupWMClass"
fi

# Cells filled with one colour other than the board's background, for failure
# messages.
solid_cells() {
    local c r background list=""
    background=$(ground 10 0)
    for ((r = 0; r < 18; r++)); do
        for ((c = 0; c < 20; c++)); do
            if is_blank $c $r && [ "${pixels[$c,$r]:0:6}" != "$background" ]; then
                list+=" ($c,$r) #${pixels[$c,$r]:0:6}"
            fi
        done
    done
    echo "${list# }"
}

# The first tick may already have moved the enemy when the screenshot is taken,
# so it is looked for anywhere on the board: one whole cell of exactly its colour.
enemy=$(full_purple_cells)
stray=$(stray_purple_cells)
[ -z "$stray" ] || fail "the enemy's colour spills over cell edges: $stray"
case "$enemy" in
    "") fail "no cell filled with the enemy's colour #$enemy_hex; solid cells: $(solid_cells)" ;;
    *" "*) fail "more than one enemy square: $enemy" ;;
    "(17,7)") say "the enemy's square, exactly (75,10,148), fills its start cell (17,7)" ;;
    *)
        # Whatever the dice said, the start cell is never blank: it is the enemy
        # or the trail it left.
        is_blank 17 7 && fail "the enemy is at $enemy and its start cell (17,7) is blank"
        say "the enemy's square, exactly (75,10,148), fills cell $enemy (the ticks since the start had moved it off (17,7))"
        ;;
esac

player=${pixels[10,0]}
[ "$player" != "${pixels[9,0]}" ] || fail "the player's cell (10,0) looks like the dot beside it"

# --- Steering ---------------------------------------------------------------------

# Without a window manager keys go to the focused window under the pointer.
xdotool windowfocus --sync "$win" || fail "xdotool could not focus the window"
xdotool mousemove --sync $((wx + 200)) $((wy + 200)) || fail "xdotool could not move the pointer"
xdotool key a || fail "xdotool could not type"

leaving_start
say "after \"a\" the player is on its way left at ($at,0) with the cells behind it cleared"

wait_until 5 "the player to reach the wall" at_wall || fail "the player did not reach (6,0) within 5 s"
sleep 0.7
shot stopped
if [ "${pixels[6,0]}" != "$player" ] || ! is_blank 7 0; then
    fail "the player did not stay at (6,0) against the wall; (6,0) shows $(describe 6 0), (7,0) $(describe 7 0)"
fi
say "the player walked left to (6,0) and stays there against the wall at (5,0)"

# --- Closing ----------------------------------------------------------------------

click_fechar "$wx" "$wy"
wait_for_exit 10 "the click on \"fechar\""
say "PASS"
