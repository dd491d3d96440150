#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The same sources in another folder, built again with another umask, time zone
# and locale, make the same package, byte for byte.
#
#   deb_reproducible.sh <source folder> <folder of the first build> <another folder>
set -uo pipefail
src=$(cd "${1:?usage: deb_reproducible.sh <source> <first build> <another folder>}" && pwd)
first=${2:?missing the first build}
elsewhere=${3:?missing another folder}
here=$(dirname "$0")
fail() { echo "deb_reproducible: FAIL: $*" >&2; exit 1; }

# Both builds take the commit's time, as deb_build.sh does for the first.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct)}

# The tree as it stands (tracked files and new ones not ignored), at a
# different path and of a different length.
rm -rf "$elsewhere"
copy=$elsewhere/another/place/for/tela
mkdir -p "$copy"
(cd "$src" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$copy") ||
  fail "could not copy the sources"
(umask 0027 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 bash "$here/deb_build.sh" "$copy" "$elsewhere/b") >/dev/null ||
  fail "the second build failed"

# The program's package and its debug symbols' package.
for pattern in 'tela_*.deb' 'tela-dbgsym_*.ddeb'; do
  # shellcheck disable=SC2086
  a=$(ls "$first"/$pattern) b=$(ls "$elsewhere"/b/$pattern) || fail "no $pattern from both builds"
  if ! cmp -s "$a" "$b"; then
    # Say which files differ, to start the search.
    rm -rf "$elsewhere/x"
    mkdir -p "$elsewhere/x/a" "$elsewhere/x/b"
    dpkg-deb -R "$a" "$elsewhere/x/a" && dpkg-deb -R "$b" "$elsewhere/x/b"
    diff -rq "$elsewhere/x/a" "$elsewhere/x/b" >&2
    fail "two builds of the same sources differ: $a and $b"
  fi
  echo "deb_reproducible: both builds made the same $(basename "$a"), $(stat -c %s "$a") bytes, sha256 $(sha256sum "$a" | cut -c1-16)"
done
rm -rf "$elsewhere"
