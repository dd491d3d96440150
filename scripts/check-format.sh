#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lists every C++ file of the tree that clang-format, reading the top folder's
# .clang-format, would change, and fails when there is one. Without
# clang-format it says so and exits 77, which ctest counts as skipped.
#
#   scripts/check-format.sh [<top folder>]       check
#   scripts/check-format.sh --fix [<top folder>] format them in place
set -euo pipefail
fix=0
if [ "${1:-}" = --fix ]; then
    fix=1
    shift
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "${1:-$here/..}"

format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null 2>&1; then
    echo "check-format: skipped: $format is not installed (Debian's clang-format)" >&2
    exit 77
fi

# shellcheck source=tree-files.sh
source "$here/tree-files.sh"
files=()
while IFS= read -r f; do files+=("$f"); done < <(tree_files | grep -E '\.(cpp|h)$')

if [ "$fix" -eq 1 ]; then
    "$format" -i --style=file "${files[@]}"
    echo "check-format: formatted ${#files[@]} files"
    exit 0
fi

differ=()
for f in "${files[@]}"; do
    "$format" --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || differ+=("$f")
done
if [ "${#differ[@]}" -gt 0 ]; then
    echo "check-format: $("$format" --version | head -n 1) would change these files:" >&2
    printf '  %s\n' "${differ[@]}" >&2
    echo "check-format: scripts/check-format.sh --fix formats them" >&2
    exit 1
fi
echo "check-format: every one of ${#files[@]} C++ files is as clang-format lays it out"
