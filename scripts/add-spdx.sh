#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Adds the SPDX-License-Identifier line to every source and script file that
# lacks it (or to the files named), in the comment style of each file: below
# a "#!" line or an XML declaration, otherwise first.
#
#   scripts/add-spdx.sh [<file>...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$here/.."
# shellcheck source=spdx-files.sh
source "$here/spdx-files.sh"

if [ "$#" -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(spdx_files)
fi

for f in "${files[@]}"; do
    has_spdx "$f" && continue
    comment=$(spdx_comment "$f")
    first=$(head -n 1 "$f")
    tmp=$(mktemp)
    case "$first" in
        '#!'* | '<?xml'*) { echo "$first"; echo "$comment"; tail -n +2 "$f"; } >"$tmp" ;;
        *) { echo "$comment"; cat "$f"; } >"$tmp" ;;
    esac
    # Keeps the file's mode (the scripts' execute bits).
    cat "$tmp" >"$f"
    rm -f "$tmp"
    echo "add-spdx: $f"
done
