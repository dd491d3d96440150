#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The built program's own options, each run with no display at all: --help and
# --version print and exit 0, or 1 with one line on stderr when the output
# cannot be written (as coreutils' programs do); an unknown option gets one
# line on stderr and status 2. On the Qt build a toolkit option (-platform offscreen) reaches Qt:
# the game starts on it instead of stopping for want of a display, and the help
# follows LANG (Portuguese, the one translation); the other back ends read no
# options, so there it is an unknown one.
#
#   options_check.sh <version> <back end> [<runner>...] <tela>
set -uo pipefail
version=${1:?usage: options_check.sh <version> <back end> [<runner>...] <tela>}
backend=${2:?missing the back end}
shift 2
run=("$@")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
fail() { echo "options_check: FAIL: $*" >&2; failed=1; }

# Windows programs end their lines with CR LF.
tela() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${run[@]}" "$@" >"$out/stdout" 2>"$out/stderr" </dev/null
    status=$?
    sed -i 's/\r$//' "$out/stdout" "$out/stderr"
}
expect() {
    local what=$1 want=$2
    [ "$status" -eq "$want" ] || fail "$what: status $status, expected $want; stderr: $(head -c 300 "$out/stderr")"
}

tela --help
expect --help 0
grep -q '^Usage: tela ' "$out/stdout" || fail "--help printed no usage line: $(head -c 300 "$out/stdout")"
grep -q -- '--version' "$out/stdout" || fail "--help does not name --version"
[ ! -s "$out/stderr" ] || fail "--help wrote to stderr: $(head -c 300 "$out/stderr")"

# Windows programs print their help for /? as well.
if [ "$backend" = win32 ]; then
    tela '/?'
    expect "/?" 0
    grep -q '^Usage: tela ' "$out/stdout" || fail "/? printed no usage line: $(head -c 300 "$out/stdout")"
fi

tela --version
expect --version 0
[ "$(head -n 1 "$out/stdout")" = "tela $version" ] || fail "--version's first line is '$(head -n 1 "$out/stdout")', expected 'tela $version'"
[ ! -s "$out/stderr" ] || fail "--version wrote to stderr: $(head -c 300 "$out/stderr")"

# A full disk: what cannot be written is reported, never dropped in silence.
for option in --help --version; do
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${run[@]}" "$option" >/dev/full 2>"$out/stderr" </dev/null
    status=$?
    sed -i 's/\r$//' "$out/stderr"
    expect "$option >/dev/full" 1
    [ "$(wc -l <"$out/stderr")" -eq 1 ] && grep -q '^tela: write error' "$out/stderr" ||
        fail "$option >/dev/full printed, on stderr, not one line 'tela: write error...': $(head -c 300 "$out/stderr")"
done

tela --no-such-option
expect "an unknown option" 2
[ "$(wc -l <"$out/stderr")" -eq 1 ] || fail "an unknown option gave $(wc -l <"$out/stderr") lines on stderr, expected 1: $(cat "$out/stderr")"
grep -q -- "--no-such-option" "$out/stderr" || fail "the error line does not name the option: $(cat "$out/stderr")"
[ ! -s "$out/stdout" ] || fail "an unknown option wrote to stdout"

case "$backend" in
    qt)
        # On Linux the help follows LANG, in a locale made for the test (the
        # machine may have none but C).
        locales=$(mktemp -d)
        if localedef -i pt_BR -f UTF-8 "$locales/pt_BR.UTF-8" >"$out/localedef.log" 2>&1; then
            LOCPATH=$locales LANG=pt_BR.UTF-8 LANGUAGE='' LC_ALL='' tela --help
            expect "LANG=pt_BR.UTF-8 --help" 0
            grep -q '^Uso: tela \[OPÇÃO\]' "$out/stdout" && grep -q 'mostra esta ajuda e sai' "$out/stdout" ||
                fail "with LANG=pt_BR.UTF-8 the help is not in Portuguese: $(head -c 300 "$out/stdout")"
        else
            fail "localedef could not make pt_BR.UTF-8 (scripts/setup.sh installs locales): $(head -c 300 "$out/localedef.log")"
        fi
        rm -rf "$locales"
        runtime=$(mktemp -d)
        chmod 700 "$runtime"
        XDG_RUNTIME_DIR=$runtime timeout 3 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
            "${run[@]}" -platform offscreen >"$out/stdout" 2>"$out/stderr" </dev/null
        status=$?
        rm -rf "$runtime"
        # 124: still playing when the time ran out.
        expect "-platform offscreen" 124
        ;;
    win32)
        tela -platform offscreen
        expect "-platform on the $backend back end" 2
        # With no display, wine cannot make a window, and gives no error code:
        # the program says what went wrong and what to do, in words.
        tela
        expect "no display" 2
        [ "$(wc -l <"$out/stderr")" -eq 1 ] && grep -q "^tela: cannot create the game's window: .*start tela" "$out/stderr" ||
            fail "with no display, not one line saying why and what to do: $(head -c 400 "$out/stderr")"
        grep -q '(error 0)' "$out/stderr" && fail "with no display, the message gives a bare error 0"
        ;;
    *)
        tela -platform offscreen
        expect "-platform on the $backend back end" 2
        ;;
esac

if [ "$failed" -eq 0 ]; then
    echo "options_check: --help, --version, an unknown option and a toolkit option behave"
fi
exit "$failed"
