#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lists every source and script file that lacks its SPDX-License-Identifier line
# near the top, and fails when there is one. Files named in spdx-pending.txt
# are awaiting scripts/add-spdx.sh and are only counted.
#
#   scripts/check-spdx.sh [<top folder>]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "${1:-$here/..}"
# shellcheck source=spdx-files.sh
source "$here/spdx-files.sh"

pending_list=$here/spdx-pending.txt
declare -A pending=()
if [ -f "$pending_list" ]; then
    while IFS= read -r f; do
        [ -z "$f" ] || [ "${f:0:1}" = '#' ] || pending[$f]=1
    done <"$pending_list"
fi

missing=()
waiting=0
while IFS= read -r f; do
    has_spdx "$f" && continue
    if [ -n "${pending[$f]:-}" ]; then
        waiting=$((waiting + 1))
    else
        missing+=("$f")
    fi
done < <(spdx_files)

if [ "$waiting" -gt 0 ]; then
    echo "check-spdx: $waiting files listed in scripts/spdx-pending.txt still wait for scripts/add-spdx.sh"
fi
if [ "${#missing[@]}" -gt 0 ]; then
    echo "check-spdx: these files lack the line '$spdx_line' in their first five lines:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    echo "check-spdx: scripts/add-spdx.sh adds it" >&2
    exit 1
fi
echo "check-spdx: every other source and script file carries its licence line"
