#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a Windows program of the cross build under wine; ctest's emulator.
#
#   wine-run.sh <program.exe> [<argument>...]
#
# WINEPREFIX names the prefix to use (prepared on first use, see wine-prefix.sh);
# without it, one per user under the temporary folder. TELA_WINE_TIMEOUT bounds
# the run in seconds (300 unless set). The program's exit status comes back.
set -uo pipefail
here=$(dirname "$(readlink -f "$0")")

export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/tela-wine-$(id -u)}
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

"$here/wine-prefix.sh" --start "$WINEPREFIX" || exit 1
exec timeout -k 10 "${TELA_WINE_TIMEOUT:-300}" wine "$@"
