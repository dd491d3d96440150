#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test headless.
#   ./test.sh           the Linux build
#   ./test.sh --win32   also the 32-bit Windows build, under wine
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh "$@"

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset default
cmake --build --preset default --parallel "$jobs"
ctest --preset default --parallel "$jobs"
