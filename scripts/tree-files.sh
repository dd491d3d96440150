# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The one listing of the tree's files that the checks and add-spdx.sh share.
# Sourcing this file only defines the function.

# Every file of the tree, one path a line, relative to the top folder (the
# current one), sorted: what git tracks and what it would, or, in a tree
# unpacked from a tarball with no git, everything but the builds and the npm
# packages the web tests install. Files git still lists but that are gone
# from the folder are left out.
tree_files() {
    local list f
    if ! list=$(git ls-files --cached --others --exclude-standard 2>/dev/null) || [ -z "$list" ]; then
        list=$(find . -path ./build -prune -o -path ./.git -prune -o -name node_modules -prune -o -type f -print |
            sed 's|^\./||')
    fi
    while IFS= read -r f; do
        if [ -f "$f" ]; then printf '%s\n' "$f"; fi
    done < <(sort -u <<<"$list")
}
