#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up what is missing, builds, and runs every test headless.
#   ./test.sh           the Linux build
#   ./test.sh --win32   also the 32-bit Windows build, under wine
#   ./test.sh --web     also the page, in Node.js and in Chromium
# The two options go together.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh "$@"

win32=0
web=0
for arg in "$@"; do
  case "$arg" in
    --win32) win32=1 ;;
    --web) web=1 ;;
  esac
done

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset default
cmake --build --preset default --parallel "$jobs"
ctest --preset default --parallel "$jobs"

# The shared half and the form again on the headless back end, with no toolkit.
cmake --preset core
cmake --build --preset core --parallel "$jobs"
ctest --preset core --parallel "$jobs"

if [ "$win32" -eq 1 ]; then
  # The tests' wine server and services start first, with their standard streams
  # closed, so that neither the build nor ctest ever waits on them; they stop
  # again at the end. The end-to-end test runs a server of its own.
  prefix=$PWD/build/win32/wine/tests
  trap 'WINEPREFIX="$prefix" timeout -k 5 30 wineserver -k >/dev/null 2>&1 || true' EXIT
  cmake/wine-prefix.sh --start "$prefix"
  cmake --preset win32
  cmake --build --preset win32 --parallel "$jobs"
  ctest --preset win32 --parallel "$jobs"
fi

if [ "$web" -eq 1 ]; then
  cmake --preset web
  cmake --build --preset web --parallel "$jobs"
  ctest --preset web --parallel "$jobs"
fi
