#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks every JavaScript file of the tree: its layout against Prettier (the top
# folder's .prettierrc.json) and its code against ESLint's rules
# (tests/web/eslint.config.mjs). Both tools are the web tests' pinned npm
# packages, which scripts/setup.sh installs in tests/web; without them it says
# so and exits 77, which ctest counts as skipped.
#
#   scripts/check-js.sh [<top folder>]       check
#   scripts/check-js.sh --fix [<top folder>] lay the files out, and fix what ESLint can
set -euo pipefail
fix=0
if [ "${1:-}" = --fix ]; then
    fix=1
    shift
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "${1:-$here/..}"

bin=tests/web/node_modules/.bin
if [ ! -x "$bin/prettier" ] || [ ! -x "$bin/eslint" ]; then
    echo "check-js: skipped: Prettier and ESLint are not installed (scripts/setup.sh installs them in tests/web)" >&2
    exit 77
fi
if ! command -v node >/dev/null 2>&1; then
    echo "check-js: skipped: Node.js is not installed" >&2
    exit 77
fi

# shellcheck source=tree-files.sh
source "$here/tree-files.sh"
files=()
while IFS= read -r f; do files+=("$f"); done < <(tree_files | grep -E '\.m?js$')

lint=("$bin/eslint" --no-warn-ignored --max-warnings 0 --config tests/web/eslint.config.mjs)
if [ "$fix" -eq 1 ]; then
    "$bin/prettier" --log-level warn --write "${files[@]}"
    "${lint[@]}" --fix "${files[@]}"
    echo "check-js: laid out and linted ${#files[@]} files"
    exit 0
fi

status=0
if ! "$bin/prettier" --log-level warn --check "${files[@]}"; then
    echo "check-js: scripts/check-js.sh --fix lays them out" >&2
    status=1
fi
"${lint[@]}" "${files[@]}" || status=1
[ "$status" -ne 0 ] || echo "check-js: every one of ${#files[@]} JavaScript files is laid out and lint-free"
exit "$status"
