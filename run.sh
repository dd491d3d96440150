#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up what the game needs and is missing, builds the game alone (no tests),
# and starts it. Arguments go to the game: ./run.sh --help
#   ./run.sh --web   builds the page instead and serves it on 127.0.0.1, on a
#                    free port, until Ctrl+C; open the address it prints
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc 2>/dev/null || echo 2)

if [ "${1:-}" = --web ]; then
    scripts/setup.sh --play --web
    # The build folder the tests use too; only the page is built here.
    cmake --preset web -DTELA_BUILD_TESTS=OFF >/dev/null
    cmake --build --preset web --target tela_page --parallel "$jobs"
    # The page's own folder, which any static server can serve as it is.
    exec node scripts/serve.mjs build/web/site
fi

# The game needs a screen to show its window on. Say so before spending minutes
# on packages and a build that could only end in a program with nowhere to draw.
# Its help and version need none.
needs_display=1
for arg in "$@"; do
    case "$arg" in
        -h | --help | --version) needs_display=0 ;;
    esac
done
if [ "$needs_display" -eq 1 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display to show the game on (neither DISPLAY nor WAYLAND_DISPLAY is set); ./test.sh builds and tests without one" >&2
    exit 2
fi

scripts/setup.sh --play

cmake --preset play >/dev/null
cmake --build --preset play --parallel "$jobs"
exec build/play/app/tela "$@"
