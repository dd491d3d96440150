#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The translations keep up with the texts: every message of the help, the
# desktop entry and the metainfo as they are now is in po/tela.pot and in
# each language's .po, none of them fuzzy, and each .po builds.
#
#   translations_check.sh <source folder> <untranslated desktop entry> <untranslated metainfo>
set -uo pipefail
src=${1:?usage: translations_check.sh <source folder> <desktop entry> <metainfo>}
desktop=${2:?missing the desktop entry}
metainfo=${3:?missing the metainfo}
failed=0
fail() { echo "translations_check: FAIL: $*" >&2; failed=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

xgettext --no-location --keyword=tr --from-code=UTF-8 --output="$work/now.pot" \
  "$src/app/command_line.cpp" "$desktop" "$metainfo" || { fail "xgettext failed"; exit 1; }
msgcmp --use-untranslated "$src/po/tela.pot" "$work/now.pot" 2>"$work/pot.txt" ||
  fail "po/tela.pot lacks messages (cmake --build <build> --target tela-pot): $(head -n 3 "$work/pot.txt")"
while read -r lang; do
  po=$src/po/$lang.po
  [ -f "$po" ] || { fail "LINGUAS names $lang, but there is no po/$lang.po"; continue; }
  msgcmp --use-untranslated "$po" "$work/now.pot" 2>"$work/$lang.txt" ||
    fail "po/$lang.po lacks messages (cmake --build <build> --target tela-update-po): $(head -n 3 "$work/$lang.txt")"
  stats=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$po" 2>&1) || fail "po/$lang.po does not build: $stats"
  case "$stats" in
    *fuzzy*) fail "po/$lang.po has fuzzy messages: $stats" ;;
  esac
  echo "translations_check: $lang: $stats"
done < <(grep -v '^#' "$src/po/LINGUAS")
[ "$failed" -eq 0 ] && echo "translations_check: PASS"
exit "$failed"
