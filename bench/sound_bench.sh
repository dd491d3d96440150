#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The sound's cost, as table rows for bench/run.sh (or alone):
#   - with the sound off, start to first paint, peak memory and CPU while
#     playing, beside the same figures of a build of another revision (main
#     by default) taken in turn in the same run;
#   - with the sound on, CPU while playing beside the same game ticking with
#     the sound off, and the delay from each tick to its cue at the sound
#     server, over a minute.
# It runs a PulseAudio server of its own with one null sink, and Xvfb.
#
#   bench/sound_bench.sh [--base REVISION] [--seconds N] [--delay-seconds N] [--display N]
#
# The display is the first free one from N (190 unless told).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=main
seconds=30
delay_seconds=60
n=190
while [ $# -gt 0 ]; do
  case "$1" in
    --base) base=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --delay-seconds) delay_seconds=$2; shift 2 ;;
    --display) n=$2; shift 2 ;;
    *) echo "sound_bench: unknown option '$1'" >&2; exit 2 ;;
  esac
done
jobs=$(( $(nproc 2>/dev/null || echo 2) > 6 ? 6 : $(nproc 2>/dev/null || echo 2) ))
b=build/bench
slug=$(tr -c 'A-Za-z0-9._-' '_' <<<"$base" | sed 's/_$//')
then_src=$root/build/bench-$slug-src
then=build/bench-$slug
log=$root/$b/sound.log

for tool in pulseaudio pactl Xvfb; do
  command -v "$tool" >/dev/null || { echo "| the sound's cost | not measured: $tool is not installed (scripts/setup.sh) | | | \`bench/sound_bench.sh\` |"; exit 0; }
done

cmake -S "$root" -B "$root/$b" -DCMAKE_BUILD_TYPE=Release -DTELA_BUILD_BENCH=ON -DTELA_BUILD_TESTS=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$root/$b" --parallel "$jobs" --target tela tela_bench_cue tela_bench_form tela_bench_bare tela_bench_launch >/dev/null
# The other revision, built alike from a copy of its tree, copied afresh only
# when the revision has moved.
commit=$(git -C "$root" rev-parse "$base^{commit}")
if [ "$(cat "$then_src/.revision" 2>/dev/null)" != "$commit" ]; then
  rm -rf "$then_src"
  mkdir -p "$then_src"
  git -C "$root" archive "$commit" | tar -x -C "$then_src"
  echo "$commit" >"$then_src/.revision"
fi
cmake -S "$then_src" -B "$root/$then" -DCMAKE_BUILD_TYPE=Release -DTELA_BUILD_BENCH=ON -DTELA_BUILD_TESTS=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$root/$then" --parallel "$jobs" --target tela tela_bench_form tela_bench_launch >/dev/null
: >"$log"

runtime=$(mktemp -d)
chmod 700 "$runtime"
mkdir -p "$runtime/home" "$runtime/config"
xvfb_pid=
pulse_pid=
cleanup() {
  for pid in $pulse_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$runtime"
}
trap cleanup EXIT

cat >"$runtime/server.pa" <<PA
load-module module-null-sink sink_name=cues rate=48000 channels=2
load-module module-native-protocol-unix socket=$runtime/native auth-anonymous=1
set-default-sink cues
set-default-source cues.monitor
PA
HOME="$runtime/home" XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime/home" \
  pulseaudio -n -F "$runtime/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  --disable-shm=yes --log-level=error >>"$log" 2>&1 &
pulse_pid=$!
export PULSE_SERVER="unix:$runtime/native"
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done

while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
# Each game's settings in a folder of the bench's own, so that none of the
# machine's changes what is measured.
display=(env -u QT_QPA_PLATFORM DISPLAY=":$n" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$runtime"
  XDG_CONFIG_HOME="$runtime/config")
platform="Xvfb :$n"

row() { echo "| $1 | $2 | $3 | $4 | \`$5\` |"; }
measure() {
  # shellcheck disable=SC2094 # both only append to the log
  (cd "$root" && "$@") 2>>"$log" | tee -a "$log"
}
field() { sed -E "s/.*$1 ([0-9.]+).*/\\1/" <<<"$2"; }

rev=$(git -C "$root" rev-parse --short "$base")

# With the sound off, against the other revision: each figure in turn.
cmd="$b/bench/tela_bench_launch first-paint 31 '$b/bench/tela_bench_form first-paint' '$then/bench/tela_bench_form first-paint'"
out=$(measure "${display[@]}" "$b/bench/tela_bench_launch" first-paint 31 \
  "$b/bench/tela_bench_form first-paint" "$then/bench/tela_bench_form first-paint")
row "sound off: start to first paint of the form, median of 31 ($platform)" "$(field program "$out") ms" \
  "$base ($rev): $(field floor "$out") ms (ratio $(field ratio "$out"))" "no change beyond noise" "$cmd"

cmd="$b/bench/tela_bench_launch rss 7 3 $b/app/tela $then/app/tela"
out=$(measure "${display[@]}" "$b/bench/tela_bench_launch" rss 7 3 "$b/app/tela" "$then/app/tela")
row "sound off: peak resident memory, 3 s of play, median of 7 ($platform)" "$(field program "$out") MiB" \
  "$base ($rev): $(field floor "$out") MiB (ratio $(field ratio "$out"))" "no change beyond noise" "$cmd"

cpu() { # program: the CPU % of one core while it plays for $seconds
  local out
  out=$(measure "${display[@]}" "$b/bench/tela_bench_launch" cpu "$seconds" "$1")
  sed -E 's/CPU while playing: ([0-9.]+) %.*/\1/' <<<"$out"
}
now_off=() then_off=()
for _ in 1 2 3; do
  now_off+=("$(cpu "$b/app/tela")")
  then_off+=("$(cpu "$then/app/tela")")
done
med() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
row "sound off: CPU while playing, $seconds s of ticks, median of 3 taken in turn ($platform)" \
  "$(med "${now_off[@]}") % of one core (${now_off[*]})" \
  "$base ($rev): $(med "${then_off[@]}") % (${then_off[*]})" "no change beyond noise" \
  "$b/bench/tela_bench_launch cpu $seconds $b/app/tela"

# With the sound on, beside the same game ticking silently: dice that keep the
# enemy to and fro, so that no game ends while it is measured. Three rounds in
# turn; the medians.
on=() off=()
for _ in 1 2 3; do
  on+=("$(cpu "$b/bench/tela_bench_cue play sound")")
  off+=("$(cpu "$b/bench/tela_bench_cue play")")
done
m_on=$(med "${on[@]}")
m_off=$(med "${off[@]}")
row "sound on: CPU while playing, $seconds s of ticks with a cue each, median of 3 ($platform, PulseAudio null sink)" \
  "$m_on % of one core (${on[*]})" \
  "the same game ticking with the sound off: $m_off % (${off[*]}); ratio $(python3 -c "print(f'{$m_on/$m_off:.2f}')")" \
  "at most 1.3x the ticking floor" "$b/bench/tela_bench_launch cpu $seconds '$b/bench/tela_bench_cue play sound'"

cmd="$b/bench/tela_bench_cue delay $delay_seconds"
out=$(measure "${display[@]}" "$b/bench/tela_bench_cue" delay "$delay_seconds")
row "sound on: from a tick to its cue played by the sound server, over $delay_seconds s ($platform, PulseAudio null sink)" \
  "median $(field median "$out") ms, 95th percentile $(field percentile "$out") ms, worst $(field worst "$out") ms" \
  "$(sed -E 's/cue delay over ([0-9]+ ticks, [0-9]+ cues heard).*/\1/' <<<"$out"); $(sed -E 's/.*(after the first 3 s .*)/\1/' <<<"$out")" \
  "within 50 ms" "$cmd"
