#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prepares a throwaway 32-bit wine prefix for tela's tests, and starts its wine
# server.
#
#   wine-prefix.sh <prefix>          create the prefix unless it is ready
#   wine-prefix.sh --start <prefix>  the same, then start its server and services
#
# With no window manager on the display, wine waits two seconds at every window
# close unless its windows are unmanaged; a crash would hang on a dialog; the
# default theme would hide the classic look; and a wine server started by a test
# program inherits ctest's pipes, so ctest would wait on it long after the test.
# This script settles all of these before any test runs. Every wine call here has
# a time limit.
set -euo pipefail

start=0
if [ "${1:-}" = --start ]; then
    start=1
    shift
fi
prefix=${1:?usage: wine-prefix.sh [--start] <prefix>}
case "$prefix" in /*) ;; *) prefix=$PWD/$prefix ;; esac

export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all
# No Mono and no Gecko: installing them would ask on a dialog and fetch from the
# network.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Its number goes up whenever a prefix is to get something new, so that older
# prefixes are made again.
ready=$prefix/.tela-ready-2

mkdir -p "$(dirname "$prefix")"

# Runs a wine program with a time limit. The lock below must not reach it: a
# wine server it starts lives on and would hold the lock for as long.
limit() {
    local seconds=$1
    shift
    timeout -k 5 "$seconds" "$@" 9>&-
}

create() {
    local log=$prefix.log
    rm -rf "$prefix"
    if ! limit 180 wineboot -i </dev/null >"$log" 2>&1; then
        echo "wine-prefix.sh: wineboot failed, see $log" >&2
        return 1
    fi

    local reg=$prefix.reg
    cat >"$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\ThemeManager]
"ThemeActive"="0"
"DllName"=""

[HKEY_CURRENT_USER\Control Panel\Colors]
"ActiveBorder"="212 208 200"
"ActiveTitle"="10 36 106"
"AppWorkSpace"="128 128 128"
"Background"="58 110 165"
"ButtonAlternateFace"="181 181 181"
"ButtonDkShadow"="64 64 64"
"ButtonFace"="212 208 200"
"ButtonHilight"="255 255 255"
"ButtonLight"="212 208 200"
"ButtonShadow"="128 128 128"
"ButtonText"="0 0 0"
"GradientActiveTitle"="166 202 240"
"GradientInactiveTitle"="192 192 192"
"GrayText"="128 128 128"
"Hilight"="10 36 106"
"HilightText"="255 255 255"
"HotTrackingColor"="0 0 200"
"InactiveBorder"="212 208 200"
"InactiveTitle"="128 128 128"
"InactiveTitleText"="212 208 200"
"InfoText"="0 0 0"
"InfoWindow"="255 255 225"
"Menu"="212 208 200"
"MenuBar"="212 208 200"
"MenuHilight"="10 36 106"
"MenuText"="0 0 0"
"Scrollbar"="212 208 200"
"TitleText"="255 255 255"
"Window"="255 255 255"
"WindowFrame"="0 0 0"
"WindowText"="0 0 0"
REG
    if ! limit 60 wine regedit /S "$(winepath_of "$reg")" </dev/null >>"$log" 2>&1; then
        echo "wine-prefix.sh: could not write the registry, see $log" >&2
        return 1
    fi

    local fonts=$prefix/drive_c/windows/Fonts
    mkdir -p "$fonts"
    # The TrueType fonts and the bitmap ones: "MS Sans Serif" is sserife.fon.
    ln -sf /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon "$fonts"/

    # The server writes the registry out when it ends.
    limit 60 wineserver -w </dev/null >>"$log" 2>&1 || true
    touch "$ready"
}

# The Windows path of a file, for wine's own programs: drive Z: is the root.
winepath_of() {
    echo "Z:${1//\//\\}"
}

# Tests running side by side wait for the one that creates the prefix.
exec 9>"$prefix.lock"
flock 9
if [ ! -e "$ready" ]; then
    create
fi
exec 9>&-

if [ "$start" -eq 1 ]; then
    # Fails harmlessly when the server already runs. It stays up a minute after
    # its last program ends, so consecutive tests share it.
    limit 30 wineserver -p60 </dev/null >/dev/null 2>&1 || true
    limit 60 wine cmd /c exit </dev/null >/dev/null 2>&1 ||
        { echo "wine-prefix.sh: wine does not start in $prefix" >&2; exit 1; }
fi
