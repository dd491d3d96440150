#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# ./run.sh installs only what building and playing the game needs: the list it
# asks scripts/setup.sh for holds none of the tools only tests use, and
# ./test.sh installs all of it too.
#
#   play_setup_check.sh <source folder>
set -uo pipefail
cd "${1:?usage: play_setup_check.sh <source folder>}" || exit 1
fail() { echo "play_setup_check: FAIL: $*" >&2; exit 1; }

# The options run.sh gives setup.sh, read off its one call.
call=$(grep -E '^[[:space:]]*scripts/setup\.sh' run.sh) || fail "run.sh does not call scripts/setup.sh"
[ "$(wc -l <<<"$call")" -eq 1 ] || fail "run.sh calls scripts/setup.sh more than once"
read -r -a options <<<"${call#*setup.sh}"
play=$(bash scripts/setup.sh "${options[@]}" --list) || fail "scripts/setup.sh ${options[*]} --list failed"
full=$(bash scripts/setup.sh --list) || fail "scripts/setup.sh --list failed"

# Tools that only tests, benchmarks, packaging checks or the Windows build use.
test_only=(
  libgtest-dev googletest libgmock-dev libbenchmark-dev
  valgrind heaptrack gdb
  xvfb xdotool imagemagick x11-utils weston
  lintian desktop-file-utils appstream
  wine wine32:i386 wine64 fonts-wine g++-mingw-w64-i686 nsis file unzip
)
bad=()
for p in "${test_only[@]}"; do
  grep -qxF -- "$p" <<<"$play" && bad+=("$p")
done
[ "${#bad[@]}" -eq 0 ] || fail "run.sh installs test tools: ${bad[*]}"

# The game's own needs are there, and test.sh gets them too.
for p in g++ cmake qt6-base-dev qt6-wayland librsvg2-bin; do
  grep -qxF -- "$p" <<<"$play" || fail "run.sh does not install $p"
done
while read -r p; do
  grep -qxF -- "$p" <<<"$full" || fail "test.sh's set-up lacks $p, which run.sh's has"
done <<<"$play"

echo "play_setup_check: run.sh installs $(wc -l <<<"$play") packages, none of them a test tool: $(tr '\n' ' ' <<<"$play")"
