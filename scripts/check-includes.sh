#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks which folder includes which, as CONTRIBUTING.md lays it down: the rules
# see nothing of the layer, the shared half of the layer nothing of a back end
# or of the game, a back end no other back end, and the form and the program
# no toolkit and no back end. Lists every #include that breaks a rule and
# fails when there is one.
#
#   scripts/check-includes.sh [<top folder>]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "${1:-$here/..}"

listed() {
    git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' 2>/dev/null ||
        find . -path ./build -prune -o -path ./.git -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print |
        sed 's|^\./||'
}

# Headers of a toolkit or a platform: Qt's (Q..., qpa/...), Win32's and
# Emscripten's.
platform='^(Q[A-Za-z]*|qpa/.*|qt[a-z_]*\.h|(windows|winuser|winbase|wingdi|winreg|mmsystem|mmreg|mmdeviceapi|audioclient|shlobj|shellapi|shobjidl|knownfolders|objbase|ole2|oleacc|commctrl|dwmapi|uxtheme|shellscalingapi)\.h|emscripten.*|X11/.*|xcb/.*|wayland-.*|gio/.*|glib.*|dbus/.*|alsa/.*|pulse/.*|SDL2?/.*|fcntl\.h|unistd\.h|pwd\.h|dlfcn\.h|pthread\.h|poll\.h|sys/.*)$'

broken=()
check() { # file, included header, why it may not
    broken+=("$1: #include <$2>: $3")
}
while IFS= read -r file; do
    [ -f "$file" ] || continue
    while IFS= read -r header; do
        case "$file" in
            game/*)
                case "$header" in
                    game/*) ;;
                    ui/* | window/* | app/*) check "$file" "$header" "the rules see the window only through game/board.h" ;;
                    *) [[ ! "$header" =~ $platform ]] || check "$file" "$header" "the rules name no toolkit or platform" ;;
                esac ;;
            ui/posix/*)
                case "$header" in
                    ui/posix/*) ;;
                    ui/*/*) check "$file" "$header" "what the POSIX back ends share includes no back end" ;;
                    game/* | window/* | app/*) check "$file" "$header" "the layer knows nothing of the game" ;;
                esac ;;
            ui/qt/* | ui/win32/* | ui/web/* | ui/headless/*)
                backend=${file#ui/}
                backend=${backend%%/*}
                case "$header" in
                    ui/posix/*) [[ "$backend" == qt || "$backend" == headless ]] || check "$file" "$header" "only the back ends on Linux share the POSIX code" ;;
                    ui/"$backend"/* | ui/*/*) [[ "$header" == ui/"$backend"/* ]] || check "$file" "$header" "a back end includes no other back end" ;;
                    game/* | window/* | app/*) check "$file" "$header" "the layer knows nothing of the game" ;;
                esac ;;
            ui/*)
                case "$header" in
                    ui/*/*) check "$file" "$header" "the shared half includes no back end: ui/native.h is the contract" ;;
                    game/* | window/* | app/*) check "$file" "$header" "the layer knows nothing of the game" ;;
                    *) [[ ! "$header" =~ $platform ]] || check "$file" "$header" "the shared half names no toolkit or platform" ;;
                esac ;;
            window/* | app/main.cpp)
                case "$header" in
                    ui/*/* | ui/native.h) check "$file" "$header" "the form and main see the layer's components, not its back ends" ;;
                    *) [[ ! "$header" =~ $platform ]] || check "$file" "$header" "the form and main name no toolkit or platform" ;;
                esac ;;
        esac
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' "$file")
done < <(listed | sort)

if [ "${#broken[@]}" -gt 0 ]; then
    echo "check-includes: these includes cross a line that CONTRIBUTING.md draws:" >&2
    printf '  %s\n' "${broken[@]}" >&2
    exit 1
fi
echo "check-includes: every #include keeps to its folder's rules"
