#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows installer, run silently (/S) in a throwaway wine prefix, puts
# tela.exe into the user's own programs folder with a Start-menu entry and an
# uninstaller, registered under the user's keys; the installed game starts
# and closes; the uninstaller, run silently, takes away what it put there.
#
#   win32_installer.sh <installer.exe> <work folder> <x11_session.sh> <probe.exe> <wine-prefix.sh>
set -uo pipefail
installer=${1:?usage: win32_installer.sh <installer.exe> <work folder> <x11_session.sh> <probe.exe> <wine-prefix.sh>}
work=${2:?missing the work folder}
say_as=win32_installer
rm -rf "$work"
mkdir -p "$work/play"
work=$(cd "$work" && pwd)
out=$work/play
# shellcheck source=win32_session.sh
source "$(dirname "$0")/win32_session.sh"

[ -f "$installer" ] || fail "no installer at $installer"
say "$(basename "$installer"), $(stat -c %s "$installer") bytes"
win32_begin "$3" "$4" "$5" "$work/prefix"

users=$WINEPREFIX/drive_c/users
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\tela'
installed_dir() { find "$users" -type d -path '*/AppData/Local/Programs/tela' 2>/dev/null | head -n 1; }
shortcuts() { find "$users" -path '*/Start Menu/Programs/tela/*.lnk' 2>/dev/null | sort; }

timeout -k 5 120 wine "$installer" /S </dev/null >"$out/install.log" 2>&1 || fail "the installer ended with status $?"
dir=$(installed_dir)
[ -n "$dir" ] || fail "nothing installed under the user's AppData/Local/Programs/tela"
for f in tela.exe LICENSE.txt README.txt Uninstall.exe; do
    [ -f "$dir/$f" ] || fail "the installer did not put $f into $dir"
done
# Nothing for all users, nothing in Program Files.
if find "$WINEPREFIX/drive_c" -path '*/Program Files*' -iname 'tela*' | grep -q .; then
    fail "the installer wrote into Program Files"
fi
shortcuts | grep -q '/tela\.lnk$' || fail "no Start-menu entry tela.lnk in the user's Start menu: $(shortcuts)"
timeout -k 5 60 wine reg query "$uninstall_key" </dev/null >"$out/reg.log" 2>&1 ||
    fail "no uninstall entry under $uninstall_key"
say "installed into ${dir#"$WINEPREFIX"/}, with $(shortcuts | wc -l) Start-menu entries and an uninstall entry"

win32_play "$dir/tela.exe" close

# The uninstaller runs from a copy of itself and returns at once.
timeout -k 5 120 wine "$dir/Uninstall.exe" /S </dev/null >"$out/uninstall.log" 2>&1 || fail "the uninstaller ended with status $?"
gone() { [ ! -e "$dir" ] && [ -z "$(shortcuts)" ]; }
wait_until 60 "the uninstaller" gone || fail "after uninstalling, still there: $(find "$dir" 2>/dev/null | tr '\n' ' ') $(shortcuts)"
if timeout -k 5 60 wine reg query "$uninstall_key" </dev/null >>"$out/reg.log" 2>&1; then
    fail "the uninstall entry $uninstall_key is still there"
fi
say "the uninstaller removed the program, its folder, its Start-menu entries and its uninstall entry"
say "PASS"
