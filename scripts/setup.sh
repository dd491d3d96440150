#!/usr/bin/env bash
# Installs, from Debian's packages, whatever building and testing tela needs and
# this machine lacks. Safe to run again: it installs nothing that is already there.
#
#   scripts/setup.sh           the Linux build, its tests and benchmarks
#   scripts/setup.sh --win32   also the 32-bit Windows cross toolchain and wine
set -euo pipefail

# The one list of what the project needs.
packages=(
  cmake g++ make
  libgtest-dev libbenchmark-dev
  qt6-base-dev fonts-dejavu-core
  xvfb xdotool imagemagick x11-utils xauth libx11-dev
  valgrind
)
win32_packages=(g++-mingw-w64-i686 wine wine32:i386 fonts-wine file)

want_win32=0
for arg in "$@"; do
  case "$arg" in
    --win32) want_win32=1 ;;
    *) echo "setup.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  as_root=()
fi

installed() {
  dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null | grep -q '^ii'
}

wanted=("${packages[@]}")
if [ "$want_win32" -eq 1 ]; then
  wanted+=("${win32_packages[@]}")
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
fi

missing=()
for p in "${wanted[@]}"; do
  installed "$p" || missing+=("$p")
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ] && [ "${#as_root[@]}" -eq 0 ]; then
  echo "setup.sh: these packages are missing and there is no sudo to install them: ${missing[*]}" >&2
  exit 1
fi

echo "setup.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
