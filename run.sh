#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up what the game needs and is missing, builds the game alone (no tests),
# and starts it. Arguments go to the game: ./run.sh --help
set -euo pipefail
cd "$(dirname "$0")"

# The game needs a screen to show its window on. Say so before spending minutes
# on packages and a build that could only end in a program with nowhere to draw.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display to show the game on (neither DISPLAY nor WAYLAND_DISPLAY is set); ./test.sh builds and tests without one" >&2
    exit 2
fi

scripts/setup.sh --play

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset play >/dev/null
cmake --build --preset play --parallel "$jobs"
exec build/play/app/tela "$@"
