#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# ./run.sh installs only what building and playing the game needs, on the
# desktop or in a browser: each list it asks scripts/setup.sh for holds none of
# the tools only tests use, and ./test.sh (with --web for the page) installs
# all of it too.
#
#   play_setup_check.sh <source folder>
set -uo pipefail
cd "${1:?usage: play_setup_check.sh <source folder>}" || exit 1
fail() { echo "play_setup_check: FAIL: $*" >&2; exit 1; }

# Tools that only tests, benchmarks, packaging checks or the Windows build use.
test_only=(
  libgtest-dev googletest libgmock-dev libbenchmark-dev
  valgrind heaptrack gdb
  xvfb xdotool imagemagick x11-utils weston
  lintian desktop-file-utils appstream
  wine wine32:i386 wine64 fonts-wine g++-mingw-w64-i686 nsis file unzip
  chromium
)
full=$(bash scripts/setup.sh --list) || fail "scripts/setup.sh --list failed"
full_web=$(bash scripts/setup.sh --web --list) || fail "scripts/setup.sh --web --list failed"

# run.sh calls setup.sh twice: for the desktop game, and with --web for the page.
calls=$(grep -E '^[[:space:]]*scripts/setup\.sh' run.sh) || fail "run.sh does not call scripts/setup.sh"
[ "$(wc -l <<<"$calls")" -eq 2 ] || fail "run.sh calls scripts/setup.sh $(wc -l <<<"$calls") times, not once for the desktop and once for the page"
while read -r call; do
  read -r -a options <<<"${call#*setup.sh}"
  play=$(bash scripts/setup.sh "${options[@]}" --list) || fail "scripts/setup.sh ${options[*]} --list failed"
  bad=()
  for p in "${test_only[@]}"; do
    grep -qxF -- "$p" <<<"$play" && bad+=("$p")
  done
  [ "${#bad[@]}" -eq 0 ] || fail "run.sh (setup.sh ${options[*]}) installs test tools: ${bad[*]}"

  # The game's own needs are there, and test.sh gets them too.
  if [[ " ${options[*]} " == *" --web "* ]]; then
    needs=(cmake emscripten librsvg2-bin) whole=$full_web tests="test.sh --web"
    for p in qt6-base-dev g++; do
      grep -qxF -- "$p" <<<"$play" && fail "run.sh --web installs $p, which the page does not need"
    done
  else
    needs=(g++ cmake qt6-base-dev qt6-wayland librsvg2-bin) whole=$full tests="test.sh"
  fi
  for p in "${needs[@]}"; do
    grep -qxF -- "$p" <<<"$play" || fail "run.sh (setup.sh ${options[*]}) does not install $p"
  done
  while read -r p; do
    grep -qxF -- "$p" <<<"$whole" || fail "$tests's set-up lacks $p, which run.sh's has"
  done <<<"$play"
  echo "play_setup_check: setup.sh ${options[*]} installs $(wc -l <<<"$play") packages, none of them a test tool: $(tr '\n' ' ' <<<"$play")"
done <<<"$calls"
