#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CPU of the Windows build while playing, under wine, beside a bare Win32 window
# of the same size, taken in turn in the same run. Builds the win32 preset
# optimised in a build folder of its own (build/bench-win32) and, with --before,
# the game as it was at an earlier commit (a detached worktree of its own,
# removed at the end), so that the change between them is measured side by side.
# --also adds a build of the game made by hand, for a look at one change alone.
#
#   bench/wine_cpu.sh [--rounds N] [--seconds S] [--before COMMIT] [--also NAME=EXE]...
#
# Each round runs every program once, in an order that turns by one each round:
# started under wine on an Xvfb display and a wine prefix of the script's own, left
# to settle, then measured for S seconds (30 unless set). Prints one table row per
# figure, as bench/run.sh does, with the median over the rounds and the range.
#
# What is measured, from /proc, in the scheduler's nanosecond account of every
# thread (task/*/schedstat): the Windows program's own process (wine runs the exe
# in the process it was started as, so that is the PID the script started), this
# prefix's wine server (it serves every wine process of the prefix, so its share
# is its whole delta over the interval) and this script's X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=5
seconds=30
before=
also=()
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --before) before=$2; shift 2 ;;
        --also) also+=("$2"); shift 2 ;;
        *) echo "usage: bench/wine_cpu.sh [--rounds N] [--seconds S] [--before COMMIT] [--also NAME=EXE]..." >&2; exit 2 ;;
    esac
done

for tool in wine wineserver Xvfb xdotool i686-w64-mingw32-g++-posix python3 git; do
    command -v "$tool" >/dev/null || { echo "wine_cpu.sh: $tool is not installed" >&2; exit 3; }
done

b=build/bench-win32
build=$root/$b
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$build"
log=$build/wine_cpu.log
: >"$log"

configure() { # source folder, build folder, whether the bench is there
    cmake -S "$1" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-w64-i686.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DTELA_UI_BACKEND=win32 -DTELA_BUILD_TESTS=OFF \
        -DTELA_BUILD_BENCH="$3" >>"$log"
}
configure "$root" "$build" ON
cmake --build "$build" --parallel "$jobs" --target tela tela_bench_bare_win32 >>"$log"

labels=(game bare)
exes=("$b/app/tela.exe" "$b/bench/tela_bench_bare_win32.exe")
titles=(tela bare)
old_src=
if [ -n "$before" ]; then
    short=$(git -C "$root" rev-parse --short "$before^{commit}")
    old=build/bench-win32-$short
    old_src=$root/$old/src
    [ ! -e "$old_src" ] || git -C "$root" worktree remove --force "$old_src"
    git -C "$root" worktree add --detach "$old_src" "$short" >>"$log" 2>&1
    configure "$old_src" "$root/$old/build" OFF
    cmake --build "$root/$old/build" --parallel "$jobs" --target tela >>"$log"
    labels+=(before)
    exes+=("$old/build/app/tela.exe")
    titles+=(tela)
fi
for extra in "${also[@]}"; do
    labels+=("${extra%%=*}")
    exes+=("${extra#*=}")
    titles+=(tela)
done

# --- A display and a wine prefix of our own ----------------------------------------

export WINEPREFIX=$build/wine WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=
program_pid=
server_started=0
stop() {
    local pid=$1 i
    kill "$pid" 2>/dev/null || return 0
    for ((i = 0; i < 100; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
cleanup() {
    [ -z "$program_pid" ] || stop "$program_pid"
    # This prefix's server and the services it runs, no other.
    [ "$server_started" -eq 0 ] || timeout -k 5 30 wineserver -k >/dev/null 2>&1 || true
    [ -z "$xvfb_pid" ] || stop "$xvfb_pid"
    if [ -n "$old_src" ] && [ -e "$old_src" ]; then
        git -C "$root" worktree remove --force "$old_src" >>"$log" 2>&1 || true
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

n=90
while [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; do n=$((n + 1)); done
# -noreset: each program that ends would otherwise reset the server, and the
# next one could start during the reset and be turned away.
Xvfb ":$n" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset >>"$log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
export DISPLAY=:$n

"$root/cmake/wine-prefix.sh" "$WINEPREFIX" >>"$log" 2>&1
# A server left from an earlier run would hold on to a display that is gone.
timeout -k 5 30 wineserver -k >/dev/null 2>&1 || true
server_started=1
"$root/cmake/wine-prefix.sh" --start "$WINEPREFIX" >>"$log" 2>&1

# The prefix's server runs in a folder named after the prefix's device and inode.
read -r prefix_dev prefix_ino < <(stat -c '%d %i' "$WINEPREFIX")
server_dir=$(printf 'server-%x-%x' "$prefix_dev" "$prefix_ino")
wineserver_pid() {
    local p
    for p in $(pgrep wineserver); do
        case "$(readlink "/proc/$p/cwd" 2>/dev/null)" in */"$server_dir") echo "$p"; return ;; esac
    done
    return 1
}

# The scheduler's account of a process, all its threads, in nanoseconds.
cpu_ns() {
    local total=0 task run
    for task in /proc/"$1"/task/*/schedstat; do
        read -r run _ <"$task" 2>/dev/null || continue
        total=$((total + run))
    done
    echo "$total"
}

# User plus system time of a process, in clock ticks.
ticks() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
    stat=${stat##*) }
    read -r _ _ _ _ _ _ _ _ _ _ _ utime stime _ <<<"$stat"
    echo $((utime + stime))
}

visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }

# Runs one program, lets it settle and measures it. Sets line to
# "<program µs> <wine server µs> <X server µs> <wall µs> <program ticks> <state>":
# the ticks are the program's user and system time in /proc/PID/stat, a coarse
# check on the threads' account that also keeps the time of threads that ended.
# The state says whether the game was still being played at the end.
measure_one() {
    local exe=$1 title=$2 i comm want
    program_pid=
    (cd "$root" && exec wine "$exe" </dev/null >>"$log" 2>&1) &
    program_pid=$!
    # The wine loader execs into the program: its name shows once that is done.
    want=$(basename "$exe"); want=${want:0:15}
    for ((i = 0; i < 300; i++)); do
        comm=$(cat "/proc/$program_pid/comm" 2>/dev/null || true)
        [ "$comm" = "$want" ] && [ -n "$(visible "$title")" ] && break
        sleep 0.1
    done
    if [ "$comm" != "$want" ] || [ -z "$(visible "$title")" ]; then
        echo "wine_cpu.sh: $exe showed no window \"$title\" within 30 s" >&2
        return 1
    fi
    # The same settling time as the Linux figure (bench/launch.cpp).
    sleep 2
    local server p0 s0 x0 t0 c0 p1 s1 x1 t1 c1
    server=$(wineserver_pid) || { echo "wine_cpu.sh: found no wine server for $WINEPREFIX" >&2; return 1; }
    t0=$(date +%s%N); p0=$(cpu_ns "$program_pid"); s0=$(cpu_ns "$server"); x0=$(cpu_ns "$xvfb_pid")
    c0=$(ticks "$program_pid")
    sleep "$seconds"
    t1=$(date +%s%N); p1=$(cpu_ns "$program_pid"); s1=$(cpu_ns "$server"); x1=$(cpu_ns "$xvfb_pid")
    c1=$(ticks "$program_pid")
    # A game that ended shows its box ":/" and stops its timer: no longer play.
    local state=playing
    if ! kill -0 "$program_pid" 2>/dev/null || [ -z "$(visible "$title")" ]; then
        state=gone
    elif [ "$title" = tela ] && [ -n "$(visible ':/')" ]; then
        state=over
    fi
    stop "$program_pid"
    program_pid=
    line="$(((p1 - p0) / 1000)) $(((s1 - s0) / 1000)) $(((x1 - x0) / 1000)) $(((t1 - t0) / 1000)) $((c1 - c0)) $state"
}

# --- Rounds, in turn ------------------------------------------------------------------

results=$build/wine_cpu.results
: >"$results"
count=${#labels[@]}
for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < count; k++)); do
        j=$(((r + k) % count))
        # A game that ends inside its interval is run again, up to twice.
        for attempt in 1 2 3; do
            measure_one "${exes[j]}" "${titles[j]}"
            echo "round $((r + 1)) ${labels[j]} attempt $attempt: $line (program µs, wine server µs, X server µs, wall µs, program ticks of $(getconf CLK_TCK) Hz, state)" >>"$log"
            read -r _ _ _ _ _ state <<<"$line"
            [ "$state" = playing ] && break
        done
        [ "$state" = playing ] || { echo "wine_cpu.sh: ${labels[j]} did not stay playing for ${seconds} s in three tries" >&2; exit 1; }
        echo "${labels[j]} $line" >>"$results"
    done
done

cmd="bench/wine_cpu.sh --rounds $rounds --seconds $seconds${before:+ --before $before}"
for extra in "${also[@]}"; do cmd+=" --also $extra"; done
python3 - "$results" "$rounds" "$seconds" "Xvfb :$n" "$cmd" "${before:+$short}" <<'PY'
import statistics, sys
path, rounds, seconds, platform, cmd, before = sys.argv[1:]
runs = {}
for line in open(path):
    label, program, server, xserver, wall, _, _ = line.split()
    runs.setdefault(label, []).append([int(program), int(server), int(xserver), int(wall)])

def share(label, column):
    """Median and range over the rounds, as a share of one core in per cent."""
    shares = [100 * run[column] / run[3] for run in runs[label]]
    return statistics.median(shares), min(shares), max(shares)

def pct(label, column):
    m, lo, hi = share(label, column)
    return f"{m:.3f} % ({lo:.3f}–{hi:.3f})"

def ms(label, column):
    values = [run[column] / 1000 for run in runs[label]]
    return f"{statistics.median(values):.1f} ms"

def ratio(a, b, column):
    return f"{share(a, column)[0] / share(b, column)[0]:.2f}" if share(b, column)[0] else "—"

def row(*cells):
    print("| " + " | ".join(cells) + f" | `{cmd}` |")

n = len(runs["game"])
extras = [label for label in runs if label not in ("game", "bare", "before")]
what = f"{seconds} s of ticks, median of {n} rounds (range)"
old = f"; the game at {before}, which drew its whole bitmap on every change: " if before else ""
row(f"CPU of tela.exe while playing under wine, {what} ({platform})",
    f"{pct('game', 0)} of one core, {ms('game', 0)}",
    f"bare Win32 window of the same size: {pct('bare', 0)}, {ms('bare', 0)}"
    + (f"{old}{pct('before', 0)}, {ms('before', 0)} (now {ratio('game', 'before', 0)}x that)" if before else "")
    + "".join(f"; {label}: {pct(label, 0)}, {ms(label, 0)}" for label in extras),
    "well below the 1.0 % of drawing the whole bitmap on every change")
for column, name in ((1, "the prefix's wine server"), (2, "the X server")):
    row(f"CPU of {name} over the same {seconds} s, while tela.exe plays ({platform})",
        f"{pct('game', column)} of one core",
        f"while the bare window runs: {pct('bare', column)}"
        + (f"{old}{pct('before', column)}" if before else "")
        + "".join(f"; {label}: {pct(label, column)}" for label in extras),
        "—")
PY
echo "wine_cpu.sh: every game was still being played at the end of its interval (its process and window there, no box \":/\"); raw figures in $b/wine_cpu.log" >&2
