#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs, from Debian's packages, whatever building and testing tela needs and
# this machine lacks. Safe to run again: it installs nothing that is already there.
#
#   scripts/setup.sh                 the Linux build, its tests and benchmarks
#   scripts/setup.sh --play          only what building and playing the game needs
#   scripts/setup.sh --win32         also the 32-bit Windows cross toolchain, wine and NSIS
#   scripts/setup.sh --web           also Emscripten and Chromium for the WebAssembly build,
#                                    and the web tests' npm packages (npm ci in tests/web)
#   scripts/setup.sh --play --web    only what building and serving the page needs
#   scripts/setup.sh ... --list      print the packages wanted, one a line, and stop
#
# As root it installs; otherwise through sudo where there is one, or it names
# the one command to run as root and stops.
set -euo pipefail

# What building the game and running it need: the compiler and CMake, Qt's
# widgets with its Wayland plugin, a font to draw text with, the renderer of
# the icon, gettext's msgfmt for the translations, and the client libraries
# the start asks a silent service through (X, D-Bus, Wayland, ICE). The
# sound's libraries are loaded only when the sound is turned on: the build
# needs their headers, the game libpulse0 (or libasound2 alone) only to be
# heard.
play_packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-wayland fonts-dejavu-core
  librsvg2-bin gettext
  libxcb1-dev libdbus-1-dev libwayland-dev libice-dev
  libpulse-dev libasound2-dev
)
# What only the tests and benchmarks use; clang and its runtime libraries
# (libFuzzer, the sanitizers) build the fuzz preset; glib's tools give the
# contrast test a GSettings store of its own.
test_packages=(
  libgtest-dev libbenchmark-dev
  clang libclang-rt-dev clang-format shellcheck
  xvfb xdotool imagemagick x11-utils xauth libx11-dev weston
  valgrind
  lintian desktop-file-utils appstream appstream-compose locales
  dbus at-spi2-core python3-pyatspi qt6-base-private-dev libglib2.0-bin
  orca speech-dispatcher openbox util-linux procps
  pulseaudio pulseaudio-utils
)
# The Windows build: the cross compiler, wine to run it, ImageMagick to pack the
# icon, NSIS for the installer.
win32_packages=(g++-mingw-w64-i686 wine wine32:i386 fonts-wine file imagemagick nsis)
# The page: CMake and Emscripten to build it, the renderer of its icons, and
# Node.js, which Emscripten runs and which serves the page. Debian's Node.js is
# wanted only where there is none, since one from elsewhere (such as
# NodeSource's, which comes with its own npm) must not be replaced.
web_play_packages=(cmake make emscripten librsvg2-bin)
command -v node >/dev/null 2>&1 || web_play_packages+=(nodejs)
# Its tests and benchmarks: Chromium to run the page in, npm for playwright-core;
# Firefox ESR (driven through its own WebDriver BiDi) and WebKitGTK (through
# its WebDriver, on Xvfb) to play the page in the other two engines; Orca,
# its speech server, a window manager and the accessibility bus's client to
# hear the page in both browsers as a blind player does.
web_test_packages=(chromium firefox-esr webkit2gtk-driver xvfb
  orca speech-dispatcher openbox xdotool dbus at-spi2-core python3-pyatspi)
# Every test run lays out and lints the JavaScript (Prettier and ESLint, the web
# tests' pinned npm packages), so Node.js and npm come with the tests. As above,
# Debian's are wanted only where there are none.
command -v node >/dev/null 2>&1 || test_packages+=(nodejs)
command -v npm >/dev/null 2>&1 || test_packages+=(npm)

want_tests=1
want_win32=0
want_web=0
list_only=0
for arg in "$@"; do
  case "$arg" in
    --play) want_tests=0 ;;
    --win32) want_win32=1 ;;
    --web) want_web=1 ;;
    --list) list_only=1 ;;
    *) echo "setup.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

if [ "$want_web" -eq 1 ] && [ "$want_tests" -eq 0 ]; then
  # Playing in a browser needs nothing of the desktop build.
  wanted=("${web_play_packages[@]}")
else
  wanted=("${play_packages[@]}")
  [ "$want_tests" -eq 0 ] || wanted+=("${test_packages[@]}")
  [ "$want_win32" -eq 0 ] || wanted+=("${win32_packages[@]}")
  [ "$want_web" -eq 0 ] || wanted+=("${web_play_packages[@]}" "${web_test_packages[@]}")
fi
# Once each, in order.
declare -A seen=()
unique=()
for p in "${wanted[@]}"; do
  [ -n "${seen[$p]:-}" ] || unique+=("$p")
  seen[$p]=1
done
wanted=("${unique[@]}")

if [ "$list_only" -eq 1 ]; then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi

installed() {
  dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null | grep -q '^ii'
}

need_i386=0
if [ "$want_win32" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  need_i386=1
fi

missing=()
for p in "${wanted[@]}"; do
  installed "$p" || missing+=("$p")
done

install_missing() {
  if [ "${#missing[@]}" -eq 0 ] && [ "$need_i386" -eq 0 ]; then
    return 0
  fi

  local as_root
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    local command="apt-get update && apt-get install --no-install-recommends ${missing[*]}"
    [ "$need_i386" -eq 0 ] || command="dpkg --add-architecture i386 && $command"
    echo "setup.sh: some packages are missing and there is no sudo; as root, run: $command" >&2
    exit 1
  fi

  export DEBIAN_FRONTEND=noninteractive
  if [ "$need_i386" -eq 1 ]; then
    echo "setup.sh: adding the i386 architecture for wine"
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  echo "setup.sh: installing ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}
install_missing

# The web tests drive Chromium through playwright-core, and every test run
# checks the JavaScript with Prettier and ESLint, all pinned with their
# checksums in tests/web/package-lock.json. npm ci installs exactly those, as
# the user running this script (no root needed: it writes only under
# tests/web), and again whenever the lockfile has changed since (npm keeps its
# own copy in node_modules/.package-lock.json). --ignore-scripts: no package
# gets to download anything of its own, a browser least of all; the tests use
# Debian's Chromium.
if [ "$want_tests" -eq 1 ]; then
  web_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/web" && pwd)
  if [ ! -d "$web_tests/node_modules" ] ||
    [ "$web_tests/package-lock.json" -nt "$web_tests/node_modules/.package-lock.json" ]; then
    echo "setup.sh: installing the web tests' npm packages (npm ci in tests/web)"
    (cd "$web_tests" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
  fi
fi
