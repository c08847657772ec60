#!/usr/bin/env bash
# sondrel-convert.exe under Wine, as a console program: files, a list on
# standard input, JSON, a value not offered, a missing file, names outside
# the ANSI code page, a UTF-16 list, a NUL line, a line longer than any
# path, with the exit status a script sees.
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

# A Windows program (cmd) under the emulator, its output caught the same way.
run_windows()
{
    local status=0
    "${emulator[@]}" "$@" > out.txt 2> err.txt < /dev/null || status=$?
    tr -d '\r' < out.txt > out.clean
    echo "$status"
}
windows_program="Z:${program//\//\\}"

[[ "$(run --version)" == 0 ]] || fail "--version failed: $(cat err.txt)"
grep -q "sondrel-convert $version" out.clean || fail "--version says: $(cat out.clean)"
echo "ok: --version"

cp sine.flac tone.flac
status=$(run -r 22050 -c 2 sine.wav tone.flac)
[[ "$status" == 0 ]] || fail "two files: exit $status: $(cat err.txt)"
[[ -s sine_22050_16_2.wav && -s tone_22050_16_2.wav ]] || fail "outputs missing: $(ls)"
[[ $(grep -c '    =>    ' out.clean) == 2 ]] || fail "two files: $(cat out.clean)"
grep -q $'\x1b' err.txt && fail "control codes on standard error, a file: $(cat -v err.txt)"
grep -qx 'sondrel-convert: all done (written: 2)' <(tr -d '\r' < err.txt) || fail "no summary: $(cat -v err.txt)"
echo "ok: two files converted, exit 0, a summary and no control codes in a file"

# sine.flac would be sine_22050_16_2.wav too, which sine.wav has.
rm sine_22050_16_2.wav
status=$(run -r 22050 -c 2 sine.wav sine.flac)
[[ "$status" == 1 ]] || fail "two inputs of one output name: exit $status: $(cat out.clean)"
grep -q 'not converted: another input has the same output name: ' out.clean || fail "no line names the other input: $(cat out.clean)"
echo "ok: two inputs of one output name, the second not converted, exit 1"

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

# Names outside the ANSI code page come from the wide command line, however
# the program is started: from a Unix shell through Wine, from cmd, and from
# a batch file in the OEM code page (where "\xe4" is Sigma, which code page
# 1252 lacks).
wide_name="中文 é.flac"
cp sine.flac "$wide_name"
cp sine.wav "Σ.wav"
status=$(run -r 22050 "$wide_name")
[[ "$status" == 0 && -s "中文 é_22050_16_1.wav" ]] || fail "a wide name from a Unix shell: exit $status: $(cat out.clean)"
status=$(run_windows cmd /c "$windows_program" -r 32000 "$wide_name")
[[ "$status" == 0 && -s "中文 é_32000_16_1.wav" ]] || fail "a wide name from cmd: exit $status: $(cat out.clean)"
printf '@"%s" -r 48000 "\xe4.wav"\r\n' "$windows_program" > oem.bat
status=$(run_windows cmd /c oem.bat)
[[ "$status" == 0 && -s "Σ_48000_16_1.wav" ]] || fail "a wide name from a batch file: exit $status: $(cat out.clean)"
echo "ok: names outside the ANSI code page, from a Unix shell, cmd and a batch file"

# In a console (Wine makes one of a Unix terminal), a name prints as itself,
# not as its UTF-8 bytes read in the ANSI code page, and the progress line
# ends as the summary.
if command -v script > /dev/null; then
    rm -f "中文 é_22050_16_1.wav"
    command_line=$(printf '%q ' "${emulator[@]}" "$program" -r 22050 "$wide_name")
    script -qfec "$command_line" /dev/null < /dev/null > console.txt 2>&1 || fail "in a console: $(cat -v console.txt)"
    # (Wine's console shows and hides its cursor around each character.)
    sed -e 's/\x1b\[?25[lh]//g' console.txt > console.clean
    grep -q "中文 é" console.clean || fail "a wide name in a console: $(cat -v console.clean)"
    grep -q $'\xc3\xa4\xc2\xb8\xc2\xad' console.clean && fail "a wide name in a console, read in the ANSI code page: $(cat -v console.clean)"
    grep -q 'sondrel-convert: all done (written: 1)' console.clean || fail "no summary in a console: $(cat -v console.clean)"
    echo "ok: in a console, names as themselves and the summary over the progress line"
else
    echo "skipped: no script(1) to make a console"
fi

# A list as PowerShell 5's > writes it: UTF-16LE with its mark, CR LF.
printf '\xff\xfe' > list16.txt
printf '中文 é.flac\r\nmissing.wav\r\n' | iconv -f UTF-8 -t UTF-16LE >> list16.txt
rm -f "中文 é_44100_16_1.wav"
stdin_file=list16.txt status=$(run -)
[[ "$status" == 1 && -s "中文 é_44100_16_1.wav" ]] || fail "a UTF-16 list: exit $status: $(cat out.clean)"
grep -q 'missing.wav    not converted: there is no such file' out.clean || fail "a UTF-16 list: $(cat out.clean)"
echo "ok: a UTF-16 list with its byte-order mark"

# An empty entry names no file; it never means the working folder.
printf '\0\n' > nul.txt
stdin_file=nul.txt status=$(run -r 96000 -)
[[ "$status" == 1 ]] || fail "a NUL line: exit $status"
grep -q 'not converted: the entry is empty or holds a NUL byte' out.clean || fail "a NUL line: $(cat out.clean)"
if ls ./*_96000_16_1.wav > /dev/null 2>&1; then
    fail "a NUL line converted the working folder: $(ls)"
fi
echo "ok: a NUL line is refused, the working folder left alone"

# A line longer than any Windows path (a NUL-separated list read without
# -0 is one) is refused, and the next line still read.
{
    head -c 400000 /dev/zero | tr '\0' a
    printf '\r\nmissing.wav\r\n'
} > long.txt
stdin_file=long.txt status=$(run -)
[[ "$status" == 1 ]] || fail "a line too long: exit $status"
grep -q '^a*\.\.\.    not converted: longer than any path' out.clean || fail "a line too long: $(cut -c 1-200 out.clean)"
grep -q 'missing.wav    not converted: there is no such file' out.clean || fail "after a line too long: $(cut -c 1-200 out.clean)"
echo "ok: a line longer than any path is refused, the next one read"
