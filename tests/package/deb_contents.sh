#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package holds what a distribution expects and lintian finds no
# error in it: the game in /usr/games, its manual page, desktop entry,
# metainfo and icons, Debian's copyright file and changelog; its control
# fields; a stripped program. The desktop entry and the metainfo pass their
# validators as installed.
#
#   deb_contents.sh <folder with the package> <application id> <icon sizes, comma-separated>
set -uo pipefail
dir=${1:?usage: deb_contents.sh <folder> <application id> <icon sizes>}
id=${2:?missing the application id}
IFS=, read -r -a sizes <<<"${3:?missing the icon sizes}"
failed=0
fail() { echo "deb_contents: FAIL: $*" >&2; failed=1; }
say() { echo "deb_contents: $*"; }

shopt -s nullglob
debs=("$dir"/tela_*.deb)
[ "${#debs[@]}" -eq 1 ] || { echo "deb_contents: FAIL: expected one package in $dir, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}
say "$(basename "$deb"), $(stat -c %s "$deb") bytes"

# lintian: no error; its warnings and notes are printed for the record.
lintian --fail-on error --display-info --tag-display-limit 0 "$deb" >"$dir/lintian.txt" 2>&1
status=$?
sed 's/^/  lintian: /' "$dir/lintian.txt"
[ "$status" -eq 0 ] || fail "lintian reports errors (status $status)"

listing=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
want=(
  /usr/games/tela
  /usr/share/man/man6/tela.6.gz
  "/usr/share/metainfo/$id.metainfo.xml"
  "/usr/share/applications/$id.desktop"
  "/usr/share/icons/hicolor/scalable/apps/$id.svg"
  /usr/share/doc/tela/copyright
  /usr/share/doc/tela/changelog.gz
)
for size in "${sizes[@]}"; do
  want+=("/usr/share/icons/hicolor/${size}x$size/apps/$id.png")
done
for path in "${want[@]}"; do
  grep -qxF -- "$path" <<<"$listing" || fail "the package lacks $path"
done
# Nothing of the build or the tests comes along.
strays=$(grep -vE '^/usr/(games/tela|share/(man/man6|metainfo|applications|icons/hicolor|doc/tela)(/|$)|games/$|share/$|share/man/$|share/icons/$|$)' <<<"$listing" | grep -v '/$')
[ -z "$strays" ] || fail "the package holds files it should not: $strays"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Section)" = games ] || fail "Section is '$(field Section)', expected games"
[ "$(field Package)" = tela ] || fail "Package is '$(field Package)'"
grep -q 'libqt6widgets6' <<<"$(field Depends)" || fail "Depends does not name Qt's widgets library: '$(field Depends)'"
grep -q 'libc6' <<<"$(field Depends)" || fail "Depends, from dpkg-shlibdeps, does not name libc6: '$(field Depends)'"
grep -q 'qt6-wayland' <<<"$(field Recommends)" || fail "Recommends does not name qt6-wayland: '$(field Recommends)'"

root=$(mktemp -d "$dir/extracted.XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

if readelf -S "$root/usr/games/tela" | grep -qE '\.symtab|\.debug_'; then
  fail "/usr/games/tela is not stripped"
fi
for size in "${sizes[@]}"; do
  info=$(file -b "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png")
  case "$info" in
    "PNG image data, $size x $size, 8-bit/color RGBA"*) ;;
    *) fail "the ${size}x$size icon is: $info" ;;
  esac
done
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$root/usr/share/doc/tela/copyright" ||
  fail "the copyright file is not in Debian's machine-readable format"
zcat "$root/usr/share/doc/tela/changelog.gz" | head -n 1 | grep -qE "^tela \\($(field Version)\\) " ||
  fail "the changelog does not start with this version: $(zcat "$root/usr/share/doc/tela/changelog.gz" | head -n 1)"

appstreamcli validate --no-net --explain "$root/usr/share/metainfo/$id.metainfo.xml" >"$dir/appstream.txt" 2>&1 ||
  fail "appstreamcli rejects the metainfo: $(cat "$dir/appstream.txt")"
sed 's/^/  appstreamcli: /' "$dir/appstream.txt"
desktop-file-validate "$root/usr/share/applications/$id.desktop" >"$dir/desktop.txt" 2>&1 ||
  fail "desktop-file-validate rejects the desktop entry: $(cat "$dir/desktop.txt")"
[ ! -s "$dir/desktop.txt" ] || fail "desktop-file-validate has remarks: $(cat "$dir/desktop.txt")"
# The metainfo and the desktop entry name each other, and the icon by the id.
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not launch $id.desktop"
grep -qx "Icon=$id" "$root/usr/share/applications/$id.desktop" || fail "the desktop entry's icon is not $id"
grep -q '^Keywords=.' "$root/usr/share/applications/$id.desktop" || fail "the desktop entry has no keywords"

[ "$failed" -eq 0 ] && say "PASS"
exit "$failed"
