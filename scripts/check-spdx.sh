#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lists every source and script file that lacks its SPDX-License-Identifier line
# near the top, and fails when there is one.
#
#   scripts/check-spdx.sh [<top folder>]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "${1:-$here/..}"
# shellcheck source=spdx-files.sh
source "$here/spdx-files.sh"

missing=()
while IFS= read -r f; do
    has_spdx "$f" || missing+=("$f")
done < <(spdx_files)

if [ "${#missing[@]}" -gt 0 ]; then
    echo "check-spdx: these files lack the line '$spdx_line' in their first five lines:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    echo "check-spdx: scripts/add-spdx.sh adds it" >&2
    exit 1
fi
echo "check-spdx: every other source and script file carries its licence line"
