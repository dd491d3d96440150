# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What check-spdx.sh and add-spdx.sh share: which files carry the licence line,
# and how each kind of file writes it. Sourcing this file only defines functions.

spdx_line='SPDX-License-Identifier: MIT'

# shellcheck source=tree-files.sh
source "$(dirname "${BASH_SOURCE[0]}")/tree-files.sh"

# Every source, build and script file of the tree, one path a line, relative to
# the top folder (the current one). Data (PNG, JSON, suppression lists) and
# prose (Markdown) carry no comment, so they are not listed.
spdx_files() {
    local f
    while IFS= read -r f; do
        case "$f" in
            # Texts that go into the packages as they are, with no comment syntax.
            */changelog.in | *.txt.in | *.json.in) ;;
            *.cpp | *.h | *.cmake | *.sh | *.in | CMakeLists.txt | */CMakeLists.txt | *.svg | *.desktop | *.xml | *.6 \
                | *.js | *.mjs | *.html | *.css)
                echo "$f" ;;
            *.png | *.ico | *.json | *.webmanifest | *.md | *.supp | LICENSE | .gitignore | .clang-format) ;;
            # The fuzz target's inputs: bytes, which may start as a script does.
            tests/fuzz/corpus/*) ;;
            *)
                # Scripts without an extension, such as run.sh's siblings in .ci/.
                [ "$(head -c 2 "$f")" = '#!' ] && echo "$f" ;;
        esac
    done < <(tree_files)
}

# True when the line stands near the top, where readers and tools look for it.
has_spdx() {
    head -n 5 "$1" | grep -qF "$spdx_line"
}

# The comment that carries the line in this kind of file.
spdx_comment() {
    local f=$1
    case "$f" in
        *.rc.in) f=${f%.in} ;;
    esac
    case "$f" in
        *.cpp | *.h | *.rc | *.js | *.mjs) echo "// $spdx_line" ;;
        *.css) echo "/* $spdx_line */" ;;
        *.svg | *.xml | *.html) echo "<!-- $spdx_line -->" ;;
        *.6) echo ".\\\" $spdx_line" ;;
        *) echo "# $spdx_line" ;;
    esac
}
