#!/usr/bin/env bash
# The real program in a real, virtual X display, driven as a player drives it:
# the window "tela" appears where it belongs, the enemy shows as its purple
# square, a typed "a" walks the player left until the wall stops it, and a click
# on "fechar" ends the program with status 0.
#
#   tela_e2e.sh <tela binary> [<folder for screenshots and logs>]
#
# It starts its own Xvfb on a display nobody else uses, so it can run beside
# other tests and other X servers. Screenshots and the logs of both programs stay
# in the folder for a look afterwards. It stops only the processes it started.
set -uo pipefail

tela=${1:?usage: tela_e2e.sh <tela binary> [<output folder>]}
out=${2:-.}
mkdir -p "$out" || exit 1
out=$(cd "$out" && pwd)

say() { echo "tela_e2e: $*"; }

xvfb_pid=""
tela_pid=""
runtime_dir=""
display=""

# Asks one of our children to end, and makes it if it will not within 5 s.
stop() {
    local pid=$1 i
    kill "$pid" 2>/dev/null || return 0
    for ((i = 0; i < 50; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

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
rm -f "$out"/shot-*.png "$out"/tela.log "$out"/xvfb.log

# Polls a command every tenth of a second until it succeeds or the time is up.
# While the game is running, its death ends the wait at once.
wait_until() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    while ! "$@"; do
        if [ -n "$tela_pid" ] && ! kill -0 "$tela_pid" 2>/dev/null; then
            wait "$tela_pid"
            local status=$?
            tela_pid=""
            fail "tela ended with status $status while waiting for $what"
        fi
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# --- A display of our own ----------------------------------------------------------

xvfb_ready() {
    kill -0 "$xvfb_pid" 2>/dev/null || return 0
    # Another server that took the same number a moment earlier would answer
    # too; only the lock holding our server's PID says the display is ours.
    local lock_pid
    lock_pid=$(tr -d ' \n' 2>/dev/null <"/tmp/.X$1-lock")
    [ "$lock_pid" = "$xvfb_pid" ] && xdpyinfo -display ":$1" >/dev/null 2>&1
}

start_display() {
    local attempt n
    for ((attempt = 0; attempt < 20; attempt++)); do
        # A high, random number keeps clear of the usual :0 .. :99 and of other
        # tests picking at the same moment; a clash only costs another try.
        n=$((2000 + RANDOM % 28000))
        if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then
            continue
        fi
        Xvfb ":$n" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >"$out/xvfb.log" 2>&1 &
        xvfb_pid=$!
        wait_until 15 "Xvfb on :$n" xvfb_ready "$n" || fail "Xvfb on :$n did not answer within 15 s: $(cat "$out/xvfb.log")"
        if kill -0 "$xvfb_pid" 2>/dev/null; then
            display=":$n"
            return
        fi
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
    done
    fail "found no free display in 20 tries; the last Xvfb said: $(cat "$out/xvfb.log")"
}

start_display
say "Xvfb runs on $display"

# --- The game ---------------------------------------------------------------------

runtime_dir=$(mktemp -d)
# Nothing of the caller's desktop may reach the game: it talks to our X server
# alone, at 96 ppi and without scaling.
env -u WAYLAND_DISPLAY -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_ENABLE_HIGHDPI_SCALING \
    -u QT_FONT_DPI -u QT_STYLE_OVERRIDE -u QT_QPA_PLATFORMTHEME \
    DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$runtime_dir" \
    "$tela" >"$out/tela.log" 2>&1 &
tela_pid=$!

export DISPLAY="$display"

win=""
find_window() {
    win=$(xdotool search --onlyvisible --name '^tela$' 2>/dev/null | head -n 1)
    [ -n "$win" ]
}
wait_until 20 "the window" find_window || fail "no visible window named \"tela\" within 20 s"

eval "$(xdotool getwindowgeometry --shell "$win")"
wx=$X wy=$Y
say "window $win at $wx,$wy, size ${WIDTH}x$HEIGHT"
# With no window manager there is no frame: the X window is the client area and
# stands exactly where the form asked to be.
[ "$wx,$wy" = "452,238" ] || fail "window at $wx,$wy, expected 452,238"
[ "${WIDTH}x$HEIGHT" = "490x466" ] || fail "window size ${WIDTH}x$HEIGHT, expected 490x466"

# --- Reading the board off the screen ---------------------------------------------

# The grid stands at 8,0 in the client area with a 2-pixel sunken border; each
# cell is 18 pixels square with a 1-pixel line to its right and below it.
grid_x=$((wx + 8 + 2))
grid_y=$((wy + 0 + 2))
enemy_hex=4b0a94
line_hex=c0c0c0

# Takes a screenshot and describes every cell (col,row) by the number of its
# pixels in the enemy's colour, the number of distinct colours in it and all its
# pixels; counts the grid-line pixels that are not silver in bad_lines.
declare -A purple distinct pixels
bad_lines=0
shot() {
    local name=$1
    import -display "$display" -window root "$out/shot-$name.png" || fail "import could not take a screenshot"
    purple=() distinct=() pixels=()
    local c r p d px
    while read -r c r p d px; do
        if [ "$c" = lines ]; then
            bad_lines=$r
        else
            purple[$c,$r]=$p distinct[$c,$r]=$d pixels[$c,$r]=$px
        fi
    done < <(convert "$out/shot-$name.png" -crop "380x342+$grid_x+$grid_y" +repage -alpha off -depth 8 rgb:- |
        od -An -v -tx1 -w3 |
        awk -v enemy="$enemy_hex" -v line="$line_hex" '
            {
                x = (NR - 1) % 380; y = int((NR - 1) / 380); colour = $1 $2 $3
                if (x % 19 == 18 || y % 19 == 18) {
                    if (colour != line) bad++
                    next
                }
                k = int(x / 19) " " int(y / 19)
                pixels[k] = pixels[k] colour
                if (colour == enemy) purple[k]++
                if (!((k, colour) in seen)) { seen[k, colour] = 1; distinct[k]++ }
            }
            END {
                for (k in pixels) print k, purple[k] + 0, distinct[k], pixels[k]
                print "lines", bad + 0
            }')
    [ "${#pixels[@]}" -eq 360 ] || fail "read ${#pixels[@]} cells off shot-$name.png, expected 360"
}

is_blank() { [ "${distinct[$1,$2]}" -eq 1 ]; }
# The colours of one cell and how often each occurs, for failure messages.
describe() {
    echo "${pixels[$1,$2]}" | fold -w 6 | sort | uniq -c | sort -rn | head -n 4 |
        awk '{ printf "%s#%s x%s", sep, $2, $1; sep = ", " }'
}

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

# The window is mapped a moment before it is first painted; wait for the board:
# the player's mark and the dots beside it.
painted() {
    shot start
    ! is_blank 10 0 && ! is_blank 9 0
}
wait_until 10 "the first paint" painted ||
    fail "the board is not drawn within 10 s; cell (10,0) shows $(describe 10 0), cell (9,0) $(describe 9 0)"

[ "$bad_lines" -eq 0 ] || fail "$bad_lines pixels of the grid lines are not silver (#$line_hex) in shot-start.png"

# Cells filled with one colour other than the board's background, for failure
# messages.
solid_cells() {
    local c r background list=""
    background=$(echo "${pixels[10,0]}" | fold -w 6 | sort | uniq -c | sort -rn | awk 'NR == 1 { print $2 }')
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

# Row 0 holds dots in columns 6 to 9 and a wall in column 5. Once a tick has
# come the player is on its way left, the cells behind it cleared.
left_start() {
    shot moving
    is_blank 10 0
}
wait_until 5 "the player to move" left_start ||
    fail "the player's start cell (10,0) still shows $(describe 10 0) 5 s after \"a\""
at=""
for c in 9 8 7 6; do
    [ "${pixels[$c,0]}" = "$player" ] && at=$c
done
[ -n "$at" ] || fail "the player left (10,0) but is not in row 0 between columns 6 and 9; (9,0) shows $(describe 9 0)"
for ((c = at + 1; c <= 10; c++)); do
    is_blank $c 0 || fail "the player is at ($at,0) but the cell ($c,0) it passed shows $(describe $c 0)"
done
say "after \"a\" the player is on its way left at ($at,0) with the cells behind it cleared"

at_wall() {
    shot wall
    [ "${pixels[6,0]}" = "$player" ]
}
wait_until 5 "the player to reach the wall" at_wall || fail "the player did not reach (6,0) within 5 s"
sleep 0.7
shot stopped
if [ "${pixels[6,0]}" != "$player" ] || ! is_blank 7 0; then
    fail "the player did not stay at (6,0) against the wall; (6,0) shows $(describe 6 0), (7,0) $(describe 7 0)"
fi
say "the player walked left to (6,0) and stays there against the wall at (5,0)"

# --- Closing ----------------------------------------------------------------------

# "fechar" stands at 336,376 and is 65 x 25.
xdotool mousemove --sync $((wx + 336 + 32)) $((wy + 376 + 12)) click 1 || fail "xdotool could not click"
deadline=$((SECONDS + 10))
while kill -0 "$tela_pid" 2>/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ]; then
        shot after-click
        fail "tela still runs 10 s after the click on \"fechar\""
    fi
    sleep 0.1
done
wait "$tela_pid"
status=$?
tela_pid=""
[ "$status" -eq 0 ] || fail "tela ended with status $status after the click on \"fechar\", expected 0"
say "a click on \"fechar\" ended tela with status 0"
say "PASS"
