#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tela.exe built again from the same sources copied to another folder, under
# another time zone and locale, is the same, byte for byte; and so are the zip
# and the installer made from it.
#
#   exe_reproducible.sh <source folder> <tela.exe of this build> <another folder> <this build's packages> <its file time>
#
# The file time is the SOURCE_DATE_EPOCH this build's packages were made with:
# the copy has no git history to take it from.
set -uo pipefail
src=$(cd "${1:?usage: exe_reproducible.sh <source> <tela.exe> <another folder>}" && pwd)
exe=${2:?missing tela.exe}
elsewhere=${3:?missing another folder}
packages=${4:?missing the folder of the packages of this build}
export SOURCE_DATE_EPOCH=${5:?missing the file time of the packages}
fail() { echo "exe_reproducible: FAIL: $*" >&2; exit 1; }

rm -rf "$elsewhere"
copy=$elsewhere/another/place/for/tela
mkdir -p "$copy"
(cd "$src" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$copy") ||
    fail "could not copy the sources"
jobs=$(nproc 2>/dev/null || echo 2)
# A machine shared with other builds: four jobs at most.
[ "$jobs" -le 4 ] || jobs=4
export TZ=Pacific/Kiritimati LC_ALL=C.UTF-8
cmake -S "$copy" --preset win32 -B "$copy/build/again" -DTELA_BUILD_TESTS=OFF >"$elsewhere/configure.log" 2>&1 ||
    { cat "$elsewhere/configure.log" >&2; fail "the second configure failed"; }
cmake --build "$copy/build/again" --target tela --parallel "$jobs" >"$elsewhere/build.log" 2>&1 ||
    { tail -n 40 "$elsewhere/build.log" >&2; fail "the second build failed"; }
again=$copy/build/again/app/tela.exe
cmp "$exe" "$again" >&2 || fail "two builds of tela.exe differ: $exe and $again"
echo "exe_reproducible: both builds made the same tela.exe, $(stat -c %s "$exe") bytes, sha256 $(sha256sum "$exe" | cut -c1-16)"

(cd "$copy/build/again" && cpack --config CPackConfig.cmake -B "$elsewhere/packages") >"$elsewhere/cpack.log" 2>&1 ||
    { cat "$elsewhere/cpack.log" >&2; fail "the second cpack failed"; }
for first in "$packages"/tela-*-win32.zip "$packages"/tela-*-win32.exe; do
    [ -f "$first" ] || fail "no $first from this build"
    second=$elsewhere/packages/$(basename "$first")
    cmp "$first" "$second" >&2 || fail "two builds of $(basename "$first") differ: $first and $second"
    echo "exe_reproducible: both builds made the same $(basename "$first"), $(stat -c %s "$first") bytes, sha256 $(sha256sum "$first" | cut -c1-16)"
done
rm -rf "$elsewhere"
