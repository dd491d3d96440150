#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package as a packager does, under the deb preset, in a
# folder of its own.
#
#   deb_build.sh <source folder> <folder for the build and the package>
#
# The package's file times come from SOURCE_DATE_EPOCH, or else from the
# source's last commit. CPack runs under umask 022, as packagers' builds do:
# the ar members of a .deb take the modes of the files CPack made.
set -euo pipefail
src=$(cd "${1:?usage: deb_build.sh <source folder> <output folder>}" && pwd)
out=${2:?missing the output folder}
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
# A machine shared with other builds: four jobs at most.
[ "$jobs" -le 4 ] || jobs=4
cmake -S "$src" --preset deb -B "$out/build" >"$out/configure.log" 2>&1 ||
  { cat "$out/configure.log" >&2; exit 1; }
cmake --build "$out/build" --parallel "$jobs" >"$out/build.log" 2>&1 ||
  { tail -n 40 "$out/build.log" >&2; exit 1; }
# CPack gives the members of the .deb the modes its files were made with.
(cd "$out/build" && umask 022 && cpack -G DEB -B "$out") >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; exit 1; }
ls "$out"/tela_*.deb
