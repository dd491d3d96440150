#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds tela optimised in a build folder of its own (build/bench), runs every
# benchmark and prints one table: each figure beside what it is compared with
# in the same run, the goal, and the command that made it. Where wine and the
# mingw-w64 compiler are installed, the Windows build's figures come from
# bench/wine_cpu.sh, in build/bench-win32.
#
#   bench/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench
jobs=$(nproc 2>/dev/null || echo 2)
log=$build/run.log

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTELA_BUILD_BENCH=ON -DTELA_BUILD_TESTS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" --parallel "$jobs" \
  --target tela tela_bench tela_bench_form tela_bench_bare tela_bench_launch tela_key_storm_tests >/dev/null
# The same tick on the headless back end, with no toolkit under it.
core=$root/build/bench-core
cmake -S "$root" -B "$core" -DCMAKE_BUILD_TYPE=Release -DTELA_UI_BACKEND=headless -DTELA_BUILD_BENCH=ON \
  -DTELA_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$core" --parallel "$jobs" --target tela_bench_headless tela_bench_tick tela_bench_memo >/dev/null
# The same tick again as WebAssembly, where Emscripten is installed.
wasm=$root/build/bench-wasm
if command -v emcmake >/dev/null; then
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  emcmake cmake -S "$root" -B "$wasm" -DCMAKE_BUILD_TYPE=Release -DTELA_UI_BACKEND=headless -DTELA_BUILD_BENCH=ON \
    -DTELA_BUILD_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
  cmake --build "$wasm" --parallel "$jobs" --target tela_bench_tick >/dev/null
fi
# The page itself, where Emscripten, Chromium and the web tests' npm packages
# are installed.
page=$root/build/bench-web
web_ready=0
if command -v emcmake >/dev/null && command -v chromium >/dev/null && [ -d "$root/tests/web/node_modules/playwright-core" ]; then
  emcmake cmake -S "$root" -B "$page" -DCMAKE_BUILD_TYPE=Release -DTELA_UI_BACKEND=web -DTELA_BUILD_TESTS=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
  cmake --build "$page" --parallel "$jobs" --target tela_page >/dev/null
  web_ready=1
fi
: >"$log"

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$runtime"
}
trap cleanup EXIT

# Whole processes run on a real (virtual) display when there is one to start;
# otherwise on Qt's offscreen platform. The in-process figures are offscreen.
if command -v Xvfb >/dev/null; then
  n=90
  while [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; do n=$((n + 1)); done
  # -noreset: each program that ends would otherwise reset the server, and the
  # next one could start during the reset and be turned away.
  Xvfb ":$n" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  display=(env -u QT_QPA_PLATFORM DISPLAY=":$n" QT_QPA_PLATFORM=xcb)
  platform="Xvfb :$n"
else
  display=(env QT_QPA_PLATFORM=offscreen)
  platform="offscreen"
fi

b=build/bench
rows=()
row() { rows+=("| $1 | $2 | $3 | $4 | \`$5\` |"); }
# Runs a command from the repository root, keeping its output in the log.
measure() {
  # shellcheck disable=SC2094 # both only append to the log
  (cd "$root" && "$@") 2>>"$log" | tee -a "$log"
}

# One tick, its allocations, and the repaint, in one process.
cmd="$b/bench/tela_bench --benchmark_format=json"
# shellcheck disable=SC2086 # $cmd is a command line, split into its words on purpose
json=$(measure env QT_QPA_PLATFORM=offscreen $cmd)
get() { # benchmark name, field
  python3 -c 'import json,sys; d=json.load(sys.stdin); print(next(b[sys.argv[2]] for b in d["benchmarks"] if b["name"].split("/")[0]==sys.argv[1]))' "$1" "$2" <<<"$json"
}
tick=$(get BM_Tick median_ns); floor=$(get BM_ThreeScansFloor median_ns)
row "one tick (movePlayer, updateScore, moveEnemy) on the real form's grid, median" \
  "$(printf '%.0f ns' "$tick")" \
  "three plain scans of 360 cells: $(printf '%.0f ns' "$floor") (tick $(python3 -c "print(f'{$tick/$floor:.1f}')")x the floor); the ticks that allocated, asking Qt for a repaint ($(python3 -c "print(f'{100 * $(get BM_Tick allocating_share):.0f}')") %): $(printf '%.0f ns' "$(get BM_Tick allocating_median_ns)"), those that did not: $(printf '%.0f ns' "$(get BM_Tick not_allocating_median_ns)")" \
  "at most 1.5x the floor" "$cmd"
row "heap allocations per tick" \
  "$(printf '%.2f' "$(get BM_Tick allocs_per_tick)") ($(printf '%.2f' "$(get BM_Tick via_new_per_tick)") by operator new)" \
  "alone, each followed by its repaint: the log line $(printf '%.2f' "$(get BM_PartLogLine allocs_per_call)"), a new score caption $(printf '%.2f' "$(get BM_PartScoreCaption allocs_per_call)"), the first cell write after a repaint $(printf '%.2f' "$(get BM_PartCellWrite allocs_per_call)")" \
  "none beyond the log line and a changed score caption" "$cmd"
grid=$(get BM_RepaintGrid real_time); table=$(get BM_RepaintTableWidget real_time)
row "one full repaint of the grid (360 cells with text), offscreen" \
  "$(printf '%.1f µs' "$grid")" \
  "QTableWidget, same 360 texts and size: $(printf '%.1f µs' "$table") (ratio $(python3 -c "print(f'{$grid/$table:.2f}')"))" \
  "at most 1 ms and 0.5x" "$cmd"

cmd="build/bench-core/bench/tela_bench_headless --benchmark_format=json"
# shellcheck disable=SC2086 # as above
json=$(measure $cmd)
tick=$(get BM_Tick median_ns); floor=$(get BM_ThreeScansFloor median_ns)
row "one tick on the headless back end (the rules and the shared half alone), median" \
  "$(printf '%.0f ns' "$tick"), $(printf '%.6f' "$(get BM_Tick allocs_per_tick)") heap allocations a tick" \
  "three plain scans of 360 cells: $(printf '%.0f ns' "$floor") (tick $(python3 -c "print(f'{$tick/$floor:.2f}')")x the floor)" \
  "at most 1.5x the floor; no allocation beyond the log line and a changed caption" "$cmd"

# A line into the hidden log, kept within its limit a batch at a time.
cmd="build/bench-core/bench/tela_bench_memo --benchmark_format=json"
# shellcheck disable=SC2086 # as above
json=$(measure $cmd)
median() { # benchmark name: the median of its repetitions
  python3 -c 'import json,sys; d=json.load(sys.stdin); print(next(b["real_time"] for b in d["benchmarks"] if b["name"].split("/")[0]==sys.argv[1] and b.get("aggregate_name")=="median"))' "$1" <<<"$json"
}
full=$(median BM_LineIntoAFullHiddenMemo); shown=$(median BM_LineIntoAFullShownMemo)
unlimited=$(median BM_LineIntoAnUnlimitedHiddenMemo); single=$(median BM_LineIntoABoundKeptLineByLine)
row "a line into a full hidden memo of 4096 lines (the oldest 1024 dropped at once), median of 5" \
  "$(printf '%.1f ns' "$full"), shown $(printf '%.1f ns' "$shown")" \
  "the memo with no limit: $(printf '%.1f ns' "$unlimited"); the oldest line dropped at every line: $(printf '%.0f ns' "$single")" \
  "a few percent of a tick at most" "$cmd"

# The tick as WebAssembly in Node.js against the same source built natively,
# taken in turn, five runs each.
cmd="node --no-experimental-fetch build/bench-wasm/bench/tela_bench_tick.js 200000; build/bench-core/bench/tela_bench_tick 200000"
if [ -f "$wasm/bench/tela_bench_tick.js" ]; then
  wasm_ns=() native_ns=()
  for _ in 1 2 3 4 5; do
    wasm_ns+=("$(measure node --no-experimental-fetch "$wasm/bench/tela_bench_tick.js" 200000 | sed -n 's/^tick_median_ns //p')")
    native_ns+=("$(measure "$core/bench/tela_bench_tick" 200000 | sed -n 's/^tick_median_ns //p')")
  done
  med() { printf '%s\n' "$@" | sort -g | sed -n 3p; }
  w=$(med "${wasm_ns[@]}"); n=$(med "${native_ns[@]}")
  row "one tick as WebAssembly (the rules and the shared half on the headless back end, -O3) in Node.js $(node --version), median of 5 runs" \
    "$(printf '%.0f ns' "$w")" \
    "the same source built natively: $(printf '%.0f ns' "$n") (WebAssembly $(python3 -c "print(f'{$w/$n:.2f}')")x native)" "—" "$cmd"
else
  row "one tick as WebAssembly" "not measured: needs Emscripten (scripts/setup.sh --web)" "" "" "$cmd"
fi

# The page in headless Chromium, beside a bare page with one canvas.
cmd="node bench/web/web_bench.mjs build/bench-web/site --json build/bench-web/bench.json"
if [ "$web_ready" -eq 1 ]; then
  measure node bench/web/web_bench.mjs "$page/site" --json "$page/bench.json" >/dev/null
  web_rows=$(python3 - "$page/bench.json" "$cmd" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
cmd = sys.argv[2]
rows = {r["name"]: r for r in d["bytes"]["rows"]}
total = rows.pop("all the first load fetched")
biggest = ", ".join(f"{r['name']} {r['sent']} B" for r in list(rows.values())[:3])
def row(*cells):
    print("| " + " | ".join(cells) + f" | `{cmd}` |")
row(f"bytes of everything the first load fetches, the service worker and what it keeps included ({total['requests']} requests)",
    f"{total['sent']} B as sent (.br copies), {total['gzip']} B each gzip -9 ({total['raw']} B raw)",
    f"of which {biggest}", "at most 100 KB gzipped")
for name, p in d["paint"].items():
    game, bare = p["game"], p["bare"]
    rtt = f"; a round trip is {p['network']['latency']} ms" if p["network"] else ""
    row(f"{name}: navigation to the page's first paint (its frame and progress bar), first-contentful-paint, median of {p['samples']} cold loads",
        f"{game['fcp']:.1f} ms", f"bare page with one canvas of the grid's size: {bare['fcp']:.1f} ms (ratio {game['fcp'] / bare['fcp']:.2f})", "at most 1.2x")
    row(f"{name}: the board drawn, median of {p['samples']} cold loads",
        f"{game['drawn']:.1f} ms, {game['afterWasm']:.1f} ms after the last byte of tela.wasm", f"the bare page's canvas drawn: {bare['drawn']:.1f} ms{rtt}",
        "within one round trip of the wasm's arrival")
cpu, floor = d["cpu"]["game"], d["cpu"]["bare"]
row("the page's CPU while playing, 30 s, % of one core",
    f"main thread {cpu['task']:.3f} % (script and WebAssembly {cpu['script']:.3f} %), renderer processes {cpu['renderers']:.3f} %",
    f"bare page redrawing two cells and a label every 300 ms: main thread {floor['task']:.3f} %, renderer processes {floor['renderers']:.3f} %", "at most the bare page's")
PY
  )
  while IFS= read -r line; do rows+=("$line"); done <<<"$web_rows"
else
  row "the page in Chromium" "not measured: needs Emscripten, Chromium and tests/web/node_modules (scripts/setup.sh --web)" "" "" "$cmd"
fi

# Whole processes, taken in turn with the bare window.
cmd="$b/bench/tela_bench_launch first-paint 31 '$b/bench/tela_bench_form first-paint' '$b/bench/tela_bench_bare first-paint'"
out=$(measure "${display[@]}" "$b/bench/tela_bench_launch" first-paint 31 \
  "$b/bench/tela_bench_form first-paint" "$b/bench/tela_bench_bare first-paint")
read -r p f r < <(sed -E 's/.*program ([0-9.]+) ms, floor ([0-9.]+) ms, ratio ([0-9.]+).*/\1 \2 \3/' <<<"$out")
row "start to first paint of the form ($platform)" "$p ms" "bare Qt 6 window: $f ms (ratio $r)" "at most 1.15x" "$cmd"

cmd="$b/bench/tela_bench_launch rss 7 3 $b/app/tela $b/bench/tela_bench_bare"
out=$(measure "${display[@]}" "$b/bench/tela_bench_launch" rss 7 3 "$b/app/tela" "$b/bench/tela_bench_bare")
read -r p f r < <(sed -E 's/.*program ([0-9.]+) MiB, floor ([0-9.]+) MiB, ratio ([0-9.]+).*/\1 \2 \3/' <<<"$out")
row "peak resident memory of the game, 3 s of play ($platform)" "$p MiB" "bare Qt 6 window: $f MiB (ratio $r)" \
  "at most 1.10x" "$cmd"

cmd="$b/bench/tela_bench_launch cpu 30 $b/app/tela"
out=$(measure "${display[@]}" "$b/bench/tela_bench_launch" cpu 30 "$b/app/tela")
row "CPU while playing, 30 s of ticks ($platform)" \
  "$(sed -E 's/CPU while playing: ([0-9.]+ %).*/\1/' <<<"$out") of one core" \
  "$(sed -E 's/.*\((.*)\)/\1/' <<<"$out")" "at most 0.15 %" "$cmd"

# The Windows build under wine, beside a bare Win32 window, when wine and the
# cross compiler are there; it builds and runs on a display of its own.
cmd="bench/wine_cpu.sh"
if command -v wine >/dev/null && command -v i686-w64-mingw32-g++-posix >/dev/null &&
  command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  if out=$(measure "$cmd"); then
    while IFS= read -r line; do rows+=("$line"); done < <(grep '^| ' <<<"$out")
  else
    row "CPU of tela.exe while playing under wine" "not measured: the script failed, see $log" "" "" "$cmd"
  fi
else
  row "CPU of tela.exe while playing under wine" \
    "not measured: needs wine, Xvfb, xdotool and the mingw-w64 compiler (scripts/setup.sh --win32)" "" "" "$cmd"
fi

# The sound's cost, against main's build, and the cues' delay, where
# PulseAudio is installed; it runs its own server and display.
cmd="bench/sound_bench.sh"
if out=$(measure "$cmd"); then
  while IFS= read -r line; do rows+=("$line"); done < <(grep '^| ' <<<"$out")
else
  row "the sound's cost" "not measured: the script failed, see $log" "" "" "$cmd"
fi

cmd="$b/bench/tela_bench_form cadence 100"
# shellcheck disable=SC2086 # as above
out=$(measure "${display[@]}" $cmd)
row "tick cadence over 100 ticks ($platform)" \
  "$(sed -E 's/cadence over [0-9]+ ticks: //' <<<"$out")" "300 ms" \
  "mean 300 ± 2 ms, largest deviation at most 10 ms" "$cmd"

cmd="$b/tests/hardening/tela_key_storm_tests"
out=$(measure env QT_QPA_PLATFORM=offscreen $cmd | grep '^key storm:' || true)
row "tick cadence during a key storm of 1000 keys/s for 10 s (offscreen)" \
  "$(sed -E 's/key storm: //' <<<"$out")" "300 ms" "as above" "$cmd"

echo "tela benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'))"
echo
echo "| figure | measured | compared with, in the same run | goal | command |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
echo "Raw output: $log"
