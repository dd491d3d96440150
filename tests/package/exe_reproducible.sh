#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tela.exe built again from the same sources copied to another folder, under
# another time zone and locale, is the same, byte for byte.
#
#   exe_reproducible.sh <source folder> <tela.exe of this build> <another folder>
set -uo pipefail
src=$(cd "${1:?usage: exe_reproducible.sh <source> <tela.exe> <another folder>}" && pwd)
exe=${2:?missing tela.exe}
elsewhere=${3:?missing another folder}
fail() { echo "exe_reproducible: FAIL: $*" >&2; exit 1; }

rm -rf "$elsewhere"
copy=$elsewhere/another/place/for/tela
mkdir -p "$copy"
(cd "$src" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$copy") ||
    fail "could not copy the sources"
jobs=$(nproc 2>/dev/null || echo 2)
export TZ=Pacific/Kiritimati LC_ALL=C.UTF-8
cmake -S "$copy" --preset win32 -B "$copy/build/again" -DTELA_BUILD_TESTS=OFF >"$elsewhere/configure.log" 2>&1 ||
    { cat "$elsewhere/configure.log" >&2; fail "the second configure failed"; }
cmake --build "$copy/build/again" --target tela --parallel "$jobs" >"$elsewhere/build.log" 2>&1 ||
    { tail -n 40 "$elsewhere/build.log" >&2; fail "the second build failed"; }
again=$copy/build/again/app/tela.exe
cmp "$exe" "$again" >&2 || fail "two builds of tela.exe differ: $exe and $again"
echo "exe_reproducible: both builds made the same tela.exe, $(stat -c %s "$exe") bytes, sha256 $(sha256sum "$exe" | cut -c1-16)"
rm -rf "$elsewhere"
