#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program as the package installs it, unpacked into a throwaway folder,
# plays as the end-to-end test plays the built one, its window known by the
# installed desktop entry.
#
#   deb_play.sh <folder with the package> <tests/e2e/tela_e2e.sh> <application id>
set -uo pipefail
dir=${1:?usage: deb_play.sh <folder> <tela_e2e.sh>}
e2e=${2:?missing the end-to-end script}
id=${3:?missing the application id}
shopt -s nullglob
debs=("$dir"/tela_*.deb)
[ "${#debs[@]}" -eq 1 ] || { echo "deb_play: FAIL: expected one package in $dir" >&2; exit 1; }
root=$(mktemp -d "$dir/installed.XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "${debs[0]}" "$root" || exit 1
bash "$e2e" "$root/usr/games/tela" "$dir/play" "$root/usr/share/applications/$id.desktop"
