#!/usr/bin/env bash
# sondrel-convert.exe under Wine, as a console program: files, a list on
# standard input, JSON, a value not offered, a missing file, with the exit
# status a script sees.
#
#   console.sh FIXTURES_DIR VERSION sondrel-convert.exe EMULATOR [EMULATOR_ARGS...]
set -euo pipefail

fixtures="$1"
version="$2"
program="$3"
shift 3
emulator=("$@")

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$fixtures/sine.wav" "$fixtures/sine.flac" "$fixtures/sine.mp3" "$work/"
cd "$work"

run()
{
    local status=0
    "${emulator[@]}" "$program" "$@" > out.txt 2> err.txt < "${stdin_file:-/dev/null}" || status=$?
    tr -d '\r' < out.txt > out.clean
    echo "$status"
}

[[ "$(run --version)" == 0 ]] || fail "--version failed: $(cat err.txt)"
grep -q "sondrel-convert $version" out.clean || fail "--version says: $(cat out.clean)"
echo "ok: --version"

status=$(run -r 22050 -c 2 sine.wav sine.flac)
[[ "$status" == 0 ]] || fail "two files: exit $status: $(cat err.txt)"
[[ -s sine_22050_16_2.wav && -s sine_22050_16_2.wav ]] || fail "outputs missing: $(ls)"
[[ $(grep -c '    =>    ' out.clean) == 2 ]] || fail "two files: $(cat out.clean)"
echo "ok: two files converted, exit 0"

printf 'sine.mp3\r\nmissing.wav\r\n' > list.txt
stdin_file=list.txt status=$(run --json -)
[[ "$status" == 1 ]] || fail "a list with a missing file: exit $status"
grep -q '"outcome":"written"' out.clean || fail "no written entry: $(cat out.clean)"
grep -q '"reason":"not converted: there is no such file"' out.clean || fail "no missing entry: $(cat out.clean)"
[[ -s sine_44100_16_1.wav ]] || fail "the listed file was not written"
echo "ok: a list on standard input, as JSON, exit 1 for the missing file"

status=$(run -b 12 sine.wav)
[[ "$status" == 2 ]] || fail "a value not offered: exit $status"
grep -q "8, 16, 24" err.txt || fail "the usage error does not list the values: $(cat err.txt)"
echo "ok: a value not offered is a usage error, exit 2"
