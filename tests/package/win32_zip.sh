#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows zip holds tela.exe, LICENSE.txt and a README.txt with CR LF line
# ends, in one folder and nothing else; unpacked into an empty folder, the exe
# plays there alone, with no DLL beside it.
#
#   win32_zip.sh <zip> <work folder> <x11_session.sh> <probe.exe> <wine-prefix.sh>
set -uo pipefail
zip=${1:?usage: win32_zip.sh <zip> <work folder> <x11_session.sh> <probe.exe> <wine-prefix.sh>}
work=${2:?missing the work folder}
say_as=win32_zip
rm -rf "$work"
mkdir -p "$work/unpacked" "$work/play"
work=$(cd "$work" && pwd)
out=$work/play
# shellcheck source=win32_session.sh
source "$(dirname "$0")/win32_session.sh"

[ -f "$zip" ] || fail "no zip at $zip"
say "$(basename "$zip"), $(stat -c %s "$zip") bytes"
(cd "$work/unpacked" && cmake -E tar xf "$zip") || fail "could not unpack $zip"
top=$(basename "$zip" .zip)
listing=$(cd "$work/unpacked" && find . -type f | sort | tr '\n' ' ')
[ "$listing" = "./$top/LICENSE.txt ./$top/README.txt ./$top/tela.exe " ] ||
    fail "the zip holds $listing, expected $top/ with LICENSE.txt, README.txt and tela.exe"
dir=$work/unpacked/$top
lines=$(wc -l <"$dir/README.txt")
crlf=$(grep -c $'\r$' "$dir/README.txt")
[ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || fail "README.txt has $crlf of $lines lines ending in CR LF"
head -n 1 "$dir/LICENSE.txt" | grep -q '^MIT License' || fail "LICENSE.txt is not the MIT licence"

win32_begin "$3" "$4" "$5" "$work/prefix" import convert
win32_play "$dir/tela.exe" walk
say "PASS"
