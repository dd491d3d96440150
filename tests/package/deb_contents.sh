#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package holds what a distribution expects and lintian finds no
# error in it: the game in /usr/games, its manual page, desktop entry,
# metainfo and icons, Debian's copyright file and changelog; its control
# fields; a stripped program. The desktop entry and the metainfo pass their
# validators as installed.
#
#   deb_contents.sh <folder with the package> <application id> <icon sizes, comma-separated> <home page>
set -uo pipefail
dir=${1:?usage: deb_contents.sh <folder> <application id> <icon sizes>}
id=${2:?missing the application id}
IFS=, read -r -a sizes <<<"${3:?missing the icon sizes}"
homepage=${4:?missing the home page}
failed=0
fail() { echo "deb_contents: FAIL: $*" >&2; failed=1; }
say() { echo "deb_contents: $*"; }

shopt -s nullglob
debs=("$dir"/tela_*.deb)
[ "${#debs[@]}" -eq 1 ] || { echo "deb_contents: FAIL: expected one package in $dir, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}
say "$(basename "$deb"), $(stat -c %s "$deb") bytes"

# lintian, pedantic and with its notes: nothing at all to say about the
# package. The debug symbols' package, checked on its own, gets one note: that
# its documentation folder links to the program's, which lintian cannot see
# without the program's package beside it.
lintian -I --pedantic --tag-display-limit 0 "$deb" >"$dir/lintian.txt" 2>&1
status=$?
grep -v 'running with root privileges' "$dir/lintian.txt" | sed 's/^/  lintian: /'
[ "$status" -eq 0 ] || fail "lintian reports errors (status $status)"
grep -q '^[EWIPX]: ' "$dir/lintian.txt" && fail "lintian has remarks on the package"
dbgsyms=("$dir"/tela-dbgsym_*.ddeb)
if [ "${#dbgsyms[@]}" -ne 1 ]; then
  fail "expected one debug-symbols package tela-dbgsym_*.ddeb in $dir, found ${#dbgsyms[@]}"
else
  dbgsym=${dbgsyms[0]}
  lintian -I --pedantic --tag-display-limit 0 "$dbgsym" >"$dir/lintian-dbgsym.txt" 2>&1 ||
    fail "lintian reports errors in $(basename "$dbgsym")"
  grep -v 'running with root privileges' "$dir/lintian-dbgsym.txt" | sed 's/^/  lintian (dbgsym): /'
  remarks=$(grep '^[EWIPX]: ' "$dir/lintian-dbgsym.txt" | grep -v ' cannot-check-whether-usr-share-doc-symlink-points-to-foreign-package$')
  [ -z "$remarks" ] || fail "lintian has remarks on the debug-symbols package: $remarks"
fi
# Both members xz-compressed, as dpkg-deb makes Debian's own.
members=$(ar t "$deb" | tr '\n' ' ')
[ "$members" = "debian-binary control.tar.xz data.tar.xz " ] || fail "the package's members are: $members"

listing=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
want=(
  /usr/games/tela
  /usr/share/man/man6/tela.6.gz
  "/usr/share/metainfo/$id.metainfo.xml"
  "/usr/share/applications/$id.desktop"
  "/usr/share/icons/hicolor/scalable/apps/$id.svg"
  /usr/share/doc/tela/copyright
  /usr/share/doc/tela/changelog.gz
  /usr/share/locale/pt/LC_MESSAGES/tela.mo
)
for size in "${sizes[@]}"; do
  want+=("/usr/share/icons/hicolor/${size}x$size/apps/$id.png")
done
for path in "${want[@]}"; do
  grep -qxF -- "$path" <<<"$listing" || fail "the package lacks $path"
done
# Nothing of the build or the tests comes along.
strays=$(grep -vE '^/usr/(games/tela|share/(man/man6|metainfo|applications|icons/hicolor|doc/tela|locale/[a-zA-Z_@]+/LC_MESSAGES/tela\.mo)(/|$)|games/$|share/$|share/man/$|share/icons/$|$)' <<<"$listing" | grep -v '/$')
[ -z "$strays" ] || fail "the package holds files it should not: $strays"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Homepage)" = "$homepage" ] || fail "Homepage is '$(field Homepage)', expected $homepage"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)', expected games"
[ "$(field Package)" = tela ] || fail "Package is '$(field Package)'"
grep -q 'libqt6widgets6' <<<"$(field Depends)" || fail "Depends does not name Qt's widgets library: '$(field Depends)'"
grep -q 'libc6' <<<"$(field Depends)" || fail "Depends, from dpkg-shlibdeps, does not name libc6: '$(field Depends)'"
grep -q 'qt6-wayland' <<<"$(field Recommends)" || fail "Recommends does not name qt6-wayland: '$(field Recommends)'"
grep -q 'libpulse0 | libasound2' <<<"$(field Recommends)" ||
  fail "Recommends does not name the sound libraries the game loads itself: '$(field Recommends)'"

root=$(mktemp -d "$dir/extracted.XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

if readelf -S "$root/usr/games/tela" | grep -qE '\.symtab|\.debug_'; then
  fail "/usr/games/tela is not stripped"
fi
# The loader finds Qt where the system keeps it, never in /usr/games first.
if readelf -d "$root/usr/games/tela" | grep -qE '\((RPATH|RUNPATH)\)'; then
  fail "/usr/games/tela has a search path: $(readelf -d "$root/usr/games/tela" | grep -E 'RPATH|RUNPATH')"
fi
# Its symbols are in the debug package, under its build id.
build_id=$(readelf -n "$root/usr/games/tela" | sed -n 's/^ *Build ID: //p')
if [ -n "${dbgsym:-}" ]; then
  [ -n "$build_id" ] || fail "/usr/games/tela has no build id"
  symbols=/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
  dpkg-deb -c "$dbgsym" | awk '{ print $6 }' | sed 's|^\./|/|' | grep -qxF -- "$symbols" ||
    fail "the debug-symbols package has no $symbols for the program's build id"
  [ "$(dpkg-deb -f "$dbgsym" Build-Ids)" = "$build_id" ] || fail "the debug-symbols package's Build-Ids is not $build_id"
  readelf -S "$root/usr/games/tela" | grep -q '\.gnu_debuglink' || fail "/usr/games/tela does not name its symbols' file"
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

appstreamcli validate --pedantic --no-net --explain "$root/usr/share/metainfo/$id.metainfo.xml" >"$dir/appstream.txt" 2>&1 ||
  fail "appstreamcli rejects the metainfo: $(cat "$dir/appstream.txt")"
sed 's/^/  appstreamcli: /' "$dir/appstream.txt"
grep -q '^[EWIP]: ' "$dir/appstream.txt" && fail "appstreamcli validate --pedantic has remarks on the metainfo"
# What a software centre's catalogue is made from: the installed tree. It
# finds the icon and has nothing to say but that it cannot fetch the
# screenshot with no network.
if command -v /usr/libexec/appstreamcli-compose >/dev/null; then
  rm -rf "$dir/compose"
  appstreamcli compose --no-net --origin=tela --result-root="$dir/compose" "$root" >"$dir/compose.txt" 2>&1 ||
    fail "appstreamcli compose failed: $(cat "$dir/compose.txt")"
  sed 's/^/  appstreamcli compose: /' "$dir/compose.txt"
  catalogue=$(find "$dir/compose" -name '*.xml.gz' | head -n 1)
  [ -n "$catalogue" ] && zcat "$catalogue" | grep -q "<icon type=\"cached\"" ||
    fail "appstreamcli compose made no catalogue with the cached icon"
  issues=$(find "$dir/compose" -name '*.yml.gz' -exec zcat {} + 2>/dev/null | grep -E '^ *- tag: ' | sed 's/.*tag: //' | sort -u | tr '\n' ' ')
  case "$issues" in
    "" | "screenshot-download-error " | "screenshot-no-media " ) ;;
    *) fail "appstreamcli compose reports: $issues" ;;
  esac
else
  fail "appstreamcli compose is not installed (scripts/setup.sh installs appstream-compose)"
fi
desktop-file-validate "$root/usr/share/applications/$id.desktop" >"$dir/desktop.txt" 2>&1 ||
  fail "desktop-file-validate rejects the desktop entry: $(cat "$dir/desktop.txt")"
[ ! -s "$dir/desktop.txt" ] || fail "desktop-file-validate has remarks: $(cat "$dir/desktop.txt")"
# The metainfo and the desktop entry name each other, and the icon by the id.
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not launch $id.desktop"
grep -qx "Icon=$id" "$root/usr/share/applications/$id.desktop" || fail "the desktop entry's icon is not $id"
grep -q '^Keywords=.' "$root/usr/share/applications/$id.desktop" || fail "the desktop entry has no keywords"

# The Portuguese translation, in the desktop entry, the metainfo and the help
# (run in a locale made for the test: the machine may have none but C).
for key in GenericName Comment Keywords; do
  grep -q "^$key\[pt\]=." "$root/usr/share/applications/$id.desktop" || fail "the desktop entry has no ${key}[pt]"
done
for element in summary p caption; do
  grep -q "<$element xml:lang=\"pt\">" "$root/usr/share/metainfo/$id.metainfo.xml" || fail "the metainfo has no Portuguese $element"
done
locales=$(mktemp -d "$dir/locales.XXXXXX")
if localedef -i pt_BR -f UTF-8 "$locales/pt_BR.UTF-8" >/dev/null 2>&1; then
  help=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LOCPATH="$locales" LANG=pt_BR.UTF-8 "$root/usr/games/tela" --help)
  grep -q '^Uso: tela ' <<<"$help" || fail "LANG=pt_BR.UTF-8 tela --help is not in Portuguese: $(head -n 2 <<<"$help")"
else
  fail "localedef could not make pt_BR.UTF-8 (scripts/setup.sh installs locales)"
fi
rm -rf "$locales"
# What the installed program does with a full disk.
"$root/usr/games/tela" --help >/dev/full 2>"$dir/full.txt"
status=$?
[ "$status" -eq 1 ] || fail "tela --help >/dev/full exits with $status, expected 1"

[ "$failed" -eq 0 ] && say "PASS"
exit "$failed"
