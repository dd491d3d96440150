#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs ShellCheck (Debian's shellcheck) over every shell script of the tree: the
# files named *.sh and those whose first line starts a shell. The top folder's
# .shellcheckrc says how it follows sourced files. Without shellcheck it says
# so and exits 77, which ctest counts as skipped.
#
#   scripts/check-shell.sh [<top folder>]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "${1:-$here/..}"

if ! command -v shellcheck >/dev/null 2>&1; then
    echo "check-shell: skipped: shellcheck is not installed (Debian's shellcheck)" >&2
    exit 77
fi

# shellcheck source=tree-files.sh
source "$here/tree-files.sh"
files=()
while IFS= read -r f; do
    case "$f" in
        # The fuzz corpus is data; one of its inputs starts as a script does.
        tests/fuzz/corpus/*) continue ;;
        *.sh) files+=("$f") ;;
        *) head -n 1 "$f" 2>/dev/null | grep -Eq '^#!.*[/ ](ba)?sh( |$)' && files+=("$f") ;;
    esac
done < <(tree_files)

if shellcheck "${files[@]}"; then
    echo "check-shell: every one of ${#files[@]} shell scripts passes shellcheck $(shellcheck --version | sed -n 's/^version: //p')"
else
    exit 1
fi
