#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What tela.exe is and carries: a 32-bit GUI executable for Intel 80386 that
# needs no DLL beside the system's own, with an icon of five sizes, each 32-bit
# with an alpha channel, version information naming its authors, and a
# manifest: run as the invoker, tested on Windows 7 to 11, aware of the
# screen's resolution (per monitor, or system-wide where Windows knows no
# better), and not turning the themed controls on. Its headers say Vista
# (6.0), the oldest Windows it runs on.
#
#   exe_check.sh <tela.exe> <probe.exe> <wine-run.sh> <objdump> <version>
set -uo pipefail

tela=${1:?usage: exe_check.sh <tela.exe> <probe.exe> <wine-run.sh> <objdump> <version>}
probe=${2:?missing probe.exe}
wine_run=${3:?missing wine-run.sh}
objdump=${4:?missing objdump}
version=${5:?missing the version}

failures=0
fail() {
    echo "exe_check: FAIL: $*" >&2
    failures=$((failures + 1))
}
say() { echo "exe_check: $*"; }

command -v file >/dev/null || { fail "file is not installed (scripts/setup.sh --win32 installs it)"; exit 1; }
kind=$(file -b "$tela")
case "$kind" in
    "PE32 executable (GUI) Intel 80386"*) say "file: $kind" ;;
    *) fail "file says '$kind', expected a PE32 GUI executable for Intel 80386" ;;
esac

headers=$("$objdump" -p "$tela") || { fail "objdump cannot read $tela"; exit 1; }
grep -q 'file format pei-i386' <<<"$headers" || fail "not an i386 PE image"
grep -qE '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)' <<<"$headers" || fail "not a PE32 (32-bit) image"
grep -qE '^Subsystem[[:space:]]+00000002[[:space:]]+\(Windows GUI\)' <<<"$headers" || fail "not the GUI subsystem"
for field in MajorOSystemVersion MajorSubsystemVersion; do
    grep -qE "^${field}[[:space:]]+6$" <<<"$headers" || fail "$field is not 6: $(grep "^$field" <<<"$headers")"
done
for field in MinorOSystemVersion MinorSubsystemVersion; do
    grep -qE "^${field}[[:space:]]+0$" <<<"$headers" || fail "$field is not 0: $(grep "^$field" <<<"$headers")"
done

# Linked statically: the C++ runtime, libgcc and winpthread are inside.
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '[:upper:]' '[:lower:]' | sort -u | tr '\n' ' ')
for dll in $dlls; do
    case "$dll" in
        kernel32.dll | user32.dll | gdi32.dll | msvcrt.dll) ;;
        # Active Accessibility and the COM it hands its objects out through.
        oleacc.dll | ole32.dll | oleaut32.dll) ;;
        # The user's roaming application data folder, where the settings live.
        shell32.dll) ;;
        *) fail "tela.exe needs $dll, which Windows does not ship" ;;
    esac
done
say "imports: $dlls"

report=$("$wine_run" "$probe" exe "Z:${tela//\//\\}" | tr -d '\r') || fail "the probe could not read the executable"
echo "$report" | sed 's/^/exe_check: /'
for size in 128 96 64 48 32; do
    grep -qx "icon ${size}x$size 32-bit alpha" <<<"$report" || fail "no 32-bit ${size} x $size icon with an alpha channel"
done
icons=$(grep -c '^icon [0-9]' <<<"$report")
[ "$icons" -eq 5 ] || fail "the icon holds $icons images, expected 5"
grep -qxF "version $version.0" <<<"$report" || fail "the version information does not say $version"
grep -qx 'ProductName "tela"' <<<"$report" || fail "the version information does not name the product tela"
grep -qx 'manifest common-controls-6=0' <<<"$report" || fail "no manifest, or one that asks for the themed common controls"
grep -qx 'manifest requestedExecutionLevel level="asInvoker" uiAccess="false"' <<<"$report" ||
    fail "the manifest does not run the program as the invoker"
# Windows 7, 8, 8.1, and 10 with 11.
for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
    1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    grep -qx "manifest supportedOS Id=\"{$os}\"" <<<"$report" || fail "the manifest does not list the Windows {$os}"
done
grep -qE '^manifest dpiAware .* = true$' <<<"$report" || fail "the manifest does not declare the program system-DPI-aware"
grep -qE '^manifest dpiAwareness .* = PerMonitorV2, System$' <<<"$report" ||
    fail "the manifest does not declare per-monitor (v2) DPI awareness with the system-wide fallback"
grep -qx 'CompanyName "the tela authors"' <<<"$report" || fail "the version information names no company"
grep -qE '^LegalCopyright "Copyright \(c\) [0-9]{4} the tela authors' <<<"$report" || fail "the version information has no copyright"
# The program declares its own resolution handling only in the manifest.
if grep -qa 'SetProcessDPIAware' "$tela"; then
    fail "tela.exe still calls SetProcessDPIAware, which the manifest replaces"
fi

[ "$failures" -eq 0 ] || exit 1
say "PASS"
