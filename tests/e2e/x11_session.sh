# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What the end-to-end scripts share, for the Linux program and for the Windows one
# under wine: a virtual X display of their own, the children they started and
# nothing else stopped by PID, waits with a time limit, and the board read off a
# screenshot cell by cell. Sourcing this file only defines functions.
#
# The script that sources it
#   - defines fail <message>, which reports and exits with a non-zero status, and
#     say <message>;
#   - sets out, the absolute path of the folder for screenshots and logs;
#   - calls session_init <the game's name in messages> before it sets its traps;
#     that sets the state these functions share: xvfb_pid and tela_pid (empty
#     while there is no such child), win, the cell tables purple, distinct and
#     pixels, bad_lines, grid_x and grid_y, and the colours enemy_hex and line_hex;
#   - sets grid_x and grid_y, the screen position of the grid's first cell,
#     before the first shot, and player, the pixels of the player's cell, before
#     walking_left, leaving_start or at_wall.
#
# A failure inside a command substitution ends only the subshell, so functions
# that call fail are called directly, never inside $(...).

# The sourcing script sets out and player, and reads purple and bad_lines.
# shellcheck disable=SC2154,SC2034

session_init() {
    game_name=$1
    xvfb_pid=""
    tela_pid=""
    win=""
    grid_x=0
    grid_y=0
    enemy_hex=4b0a94
    line_hex=c0c0c0
    bad_lines=0
    declare -gA purple=() distinct=() pixels=()
}

# --- The form's layout -----------------------------------------------------------------

# The bounds the form gives one of its controls (the form itself: "tela"), read
# from the one place they are written, window/Unit1.cpp: sets bounds_left,
# bounds_top, bounds_width and bounds_height, in 96-ppi pixels.
form_bounds() {
    local who=$1 line unit
    unit="$(dirname "${BASH_SOURCE[0]}")/../../window/Unit1.cpp"
    if [ "$who" = tela ]; then
        line=$(grep -m 1 -E '^    SetBounds\(' "$unit")
    else
        line=$(grep -m 1 -E "^    $who\.SetBounds\(" "$unit")
    fi
    [[ $line =~ SetBounds\(([0-9]+),\ ([0-9]+),\ ([0-9]+),\ ([0-9]+)\) ]] ||
        fail "no bounds for $who in $unit"
    bounds_left=${BASH_REMATCH[1]} bounds_top=${BASH_REMATCH[2]}
    bounds_width=${BASH_REMATCH[3]} bounds_height=${BASH_REMATCH[4]}
}

# Clicks the middle of the form's button "fechar", the client area's top left
# being at the screen's $1,$2.
click_fechar() {
    form_bounds Button1
    xdotool mousemove --sync $(($1 + bounds_left + bounds_width / 2)) $(($2 + bounds_top + bounds_height / 2)) click 1 ||
        fail "xdotool could not click"
}

# The screen position of the grid's first cell, inside its 2-pixel sunken
# edge, the client area's top left being at the screen's $1,$2.
place_grid() {
    form_bounds mat
    grid_x=$(($1 + bounds_left + 2))
    grid_y=$(($2 + bounds_top + 2))
}

# --- Children and time limits --------------------------------------------------------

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

# Polls a command every tenth of a second until it succeeds or the time is up.
# While the game is running, its end ends the wait at once.
wait_until() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    while ! "$@"; do
        if [ -n "$tela_pid" ] && ! kill -0 "$tela_pid" 2>/dev/null; then
            wait "$tela_pid"
            local status=$?
            tela_pid=""
            fail "$game_name ended with status $status while waiting for $what"
        fi
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Waits for the game to end by itself and checks that its status is 0.
wait_for_exit() {
    local seconds=$1 after=$2
    local deadline=$((SECONDS + seconds))
    while kill -0 "$tela_pid" 2>/dev/null; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            shot still-running
            fail "$game_name still runs $seconds s after $after"
        fi
        sleep 0.1
    done
    wait "$tela_pid"
    local status=$?
    tela_pid=""
    [ "$status" -eq 0 ] || fail "$game_name ended with status $status after $after, expected 0"
    say "after $after $game_name ended with status 0"
}

# --- A display of our own --------------------------------------------------------------

xvfb_ready() {
    kill -0 "$xvfb_pid" 2>/dev/null || return 0
    # Another server that took the same number a moment earlier would answer
    # too; only the lock holding our server's PID says the display is ours.
    local lock_pid
    lock_pid=$(tr -d ' \n' 2>/dev/null <"/tmp/.X$1-lock")
    [ "$lock_pid" = "$xvfb_pid" ] && xdpyinfo -display ":$1" >/dev/null 2>&1
}

# Starts Xvfb on a free display, 1280 x 1024 at 96 ppi, and exports DISPLAY.
start_display() {
    local attempt n
    for ((attempt = 0; attempt < 20; attempt++)); do
        # A high, random number keeps clear of the usual :0 .. :99 and of other
        # tests picking at the same moment; a clash only costs another try.
        n=$((2000 + RANDOM % 28000))
        if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then
            continue
        fi
        # -noreset: by default the server resets when its last client leaves,
        # and the readiness check below is such a client; a program that
        # connects during that reset is turned away.
        Xvfb ":$n" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset >"$out/xvfb.log" 2>&1 &
        xvfb_pid=$!
        wait_until 15 "Xvfb on :$n" xvfb_ready "$n" || fail "Xvfb on :$n did not answer within 15 s: $(cat "$out/xvfb.log")"
        if kill -0 "$xvfb_pid" 2>/dev/null; then
            export DISPLAY=":$n"
            return
        fi
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
    done
    fail "found no free display in 20 tries; the last Xvfb said: $(cat "$out/xvfb.log")"
}

# Sets win to the game's visible window. The toolkits make helper windows of the
# same name that are never shown.
find_window() {
    win=$(xdotool search --onlyvisible --name '^tela$' 2>/dev/null | head -n 1)
    [ -n "$win" ]
}

# --- Reading the board off the screen ------------------------------------------------

# Takes a screenshot and describes every cell (col,row) by the number of its
# pixels in the enemy's colour, the number of distinct colours in it and all its
# pixels; counts in bad_lines the grid-line pixels that are not silver. Each
# cell is 18 pixels square with a 1-pixel line to its right and below it.
shot() {
    local name=$1
    import -display "$DISPLAY" -window root "$out/shot-$name.png" || fail "import could not take a screenshot"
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
# The colour most of a cell shows.
ground() { echo "${pixels[$1,$2]}" | fold -w 6 | sort | uniq -c | sort -rn | awk 'NR == 1 { print $2 }'; }

# The window is mapped a moment before it is first painted; the board is there
# once the player's mark and the dot beside it show.
painted() {
    shot start
    ! is_blank 10 0 && ! is_blank 9 0
}

# --- The player in row 0 --------------------------------------------------------------

# Row 0 holds dots in columns 6 to 9 and a wall in column 5. After an "a" the
# player is seen on its way left from (10,0): sets at to its column, or fails
# with the message given; and every cell it passed must be cleared.
walking_left() {
    local c
    at=""
    for c in 9 8 7 6; do
        [ "${pixels[$c,0]}" = "$player" ] && at=$c
    done
    [ -n "$at" ] || fail "$1"
    for ((c = at + 1; c <= 10; c++)); do
        is_blank $c 0 || fail "the player is at ($at,0) but the cell ($c,0) it passed shows $(describe $c 0)"
    done
}

# After an "a", waits (a loaded machine may take a while to hand over the key)
# until a tick has taken the player off (10,0), then checks it is on its way
# left with the cells behind it cleared; sets at as walking_left does.
left_start() {
    shot moving
    is_blank 10 0
}
leaving_start() {
    wait_until 5 "the player to move" left_start ||
        fail "the player's start cell (10,0) still shows $(describe 10 0) 5 s after \"a\""
    walking_left "the player left (10,0) but is not in row 0 between columns 6 and 9; (9,0) shows $(describe 9 0)"
}

at_wall() {
    shot wall
    [ "${pixels[6,0]}" = "$player" ]
}
