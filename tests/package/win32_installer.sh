#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows installer, run silently (/S) in a throwaway wine prefix, puts
# tela.exe into the user's own programs folder with a Start-menu entry and an
# uninstaller, registered under the user's keys with the values and types
# Windows documents; it carries version information of its own. The
# installed game starts; while it runs, the uninstaller fails and takes
# nothing away; once it is closed, the uninstaller, run silently, takes away
# all it put there, in the folder and in the registry.
#
#   win32_installer.sh <installer.exe> <work folder> <x11_session.sh> <probe.exe> <wine-prefix.sh> <home page> <bug tracker>
set -uo pipefail
installer=${1:?usage: win32_installer.sh <installer.exe> <work folder> <x11_session.sh> <probe.exe> <wine-prefix.sh>}
work=${2:?missing the work folder}
homepage=${6:?missing the home page}
tracker=${7:?missing the bug tracker}
say_as=win32_installer
rm -rf "$work"
mkdir -p "$work/play"
work=$(cd "$work" && pwd)
out=$work/play
# shellcheck source=win32_session.sh
source "$(dirname "$0")/win32_session.sh"

[ -f "$installer" ] || fail "no installer at $installer"
say "$(basename "$installer"), $(stat -c %s "$installer") bytes"
win32_begin "$3" "$4" "$5" "$work/prefix" import convert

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

# The entry's values, each of the type Windows documents for it.
entries=$(tr -d '\r' <"$out/reg.log")
windir=$(timeout -k 5 30 winepath -w "$dir" 2>/dev/null | tr -d '\r')
value() { sed -n "s/^ *$1 *\(REG_[A-Z_]*\) *\(.*\)$/\1 \2/p" <<<"$entries"; }
expect_value() {
    [ "$(value "$1")" = "$2" ] || fail "the uninstall entry's $1 is '$(value "$1")', expected '$2'"
}
expect_value DisplayName "REG_SZ tela"
expect_value DisplayVersion "REG_SZ $(basename "$installer" | sed 's/^tela-\(.*\)-win32\.exe$/\1/')"
expect_value Publisher "REG_SZ the tela authors"
expect_value NoModify "REG_DWORD 0x1"
expect_value NoRepair "REG_DWORD 0x1"
expect_value InstallLocation "REG_SZ $windir"
expect_value URLInfoAbout "REG_SZ $homepage"
expect_value HelpLink "REG_SZ $tracker"
expect_value DisplayIcon "REG_SZ $windir\\tela.exe"
expect_value UninstallString "REG_SZ \"$windir\\Uninstall.exe\""
size=$(value EstimatedSize)
installed_kb=$(du -sk --apparent-size "$dir" | cut -f1)
case "$size" in
    "REG_DWORD 0x"*)
        kb=$((${size#REG_DWORD }))
        # What the installer counted, in KB, against what is on the disk.
        [ "$kb" -ge $((installed_kb * 9 / 10)) ] && [ "$kb" -le $((installed_kb * 11 / 10 + 4)) ] ||
            fail "EstimatedSize says $kb KB, but the folder holds $installed_kb KB"
        ;;
    *) fail "the uninstall entry's EstimatedSize is '$size', expected a REG_DWORD" ;;
esac
say "the uninstall entry has its values as Windows documents them (EstimatedSize $kb KB)"

# The installer's own version information.
timeout -k 5 60 wine "$probe" exe "$(winepath -w "$installer" 2>/dev/null | tr -d '\r')" </dev/null >"$out/installer-exe.txt" 2>&1 ||
    fail "the probe could not read the installer's resources: $(cat "$out/installer-exe.txt")"
report=$(tr -d '\r' <"$out/installer-exe.txt")
grep -qx 'ProductName "tela"' <<<"$report" || fail "the installer's version information does not name tela"
grep -qx 'CompanyName "the tela authors"' <<<"$report" || fail "the installer's version information names no company"
grep -qE '^LegalCopyright "Copyright' <<<"$report" || fail "the installer's version information has no copyright"
grep -qE '^version [0-9]+\.[0-9]+\.[0-9]+\.0$' <<<"$report" || fail "the installer has no version number"
say "the installer carries its version information: $(grep -E '^(version|ProductName)' <<<"$report" | tr '\n' ' ')"

# While the game runs, the uninstaller asks for it to be closed; silently it
# cannot ask, and fails. _?= keeps it in the folder rather than in a copy of
# itself that would return at once, so that its status comes back.
win32_start "$dir/tela.exe"
timeout -k 5 120 wine "$dir/Uninstall.exe" /S "_?=$windir" </dev/null >"$out/uninstall-running.log" 2>&1
status=$?
[ "$status" -ne 0 ] || fail "with the game running, the uninstaller reported success"
[ -f "$dir/tela.exe" ] && [ -f "$dir/LICENSE.txt" ] && [ -f "$dir/README.txt" ] ||
    fail "with the game running, the uninstaller took files away: $(ls "$dir")"
timeout -k 5 60 wine reg query "$uninstall_key" </dev/null >/dev/null 2>&1 ||
    fail "with the game running, the uninstaller removed the uninstall entry"
say "with the game running, the uninstaller failed (status $status) and left everything in place"
win32_close

# The uninstaller runs from a copy of itself and returns at once.
timeout -k 5 120 wine "$dir/Uninstall.exe" /S </dev/null >"$out/uninstall.log" 2>&1 || fail "the uninstaller ended with status $?"
gone() { [ ! -e "$dir" ] && [ -z "$(shortcuts)" ]; }
wait_until 60 "the uninstaller" gone || fail "after uninstalling, still there: $(find "$dir" 2>/dev/null | tr '\n' ' ') $(shortcuts)"
if timeout -k 5 60 wine reg query "$uninstall_key" </dev/null >>"$out/reg.log" 2>&1; then
    fail "the uninstall entry $uninstall_key is still there"
fi
# Nothing of tela under the user's keys at all: no key of the vendor's, no
# value naming the program's folder.
timeout -k 5 60 wineserver -w
if grep -n -i -e 'the tela authors' -e 'Programs\\\\tela' "$WINEPREFIX/user.reg" >"$out/user-reg.txt"; then
    fail "the registry still holds tela: $(head -n 5 "$out/user-reg.txt")"
fi
# Nor on the disk. (The copy of itself the uninstaller ran from stays in the
# temporary folder, as NSIS's do, until Windows next starts.)
leftovers=$(find "$WINEPREFIX/drive_c" -iname '*tela*' 2>/dev/null)
[ -z "$leftovers" ] || fail "after uninstalling, still on the disk: $leftovers"
say "the uninstaller removed the program, its folder, its Start-menu entries and its registry entries"
say "PASS"
