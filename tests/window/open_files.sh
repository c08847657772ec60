#!/usr/bin/env bash
# Files and folders named on the command line, as a file manager's "Open
# with" passes them through the desktop entry's Exec line: they fill the
# input list as a drop does (folders expanded, other files left out, file
# URIs read), and two copies started at once each open a window of their own
# with their own files.
#   open_files.sh <Sondrel> <title> <make_test_wav> <desktop entry>
set -euo pipefail

program="$(realpath "$1")"
title="$2"
make_wav="$3"
desktop_entry="$4"

source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"

pids=()
cleanup_more()
{
    for p in "${pids[@]}"; do
        kill -9 "$p" 2> /dev/null || true
    done
}

mkdir -p "$work/album one/cd 2" "$work/singles"
"$make_wav" "$work/singles/a b.wav" 0.2 44100 2
"$make_wav" "$work/singles/c.wav" 0.2 44100 2
"$make_wav" "$work/album one/take10.wav" 0.2 44100 2
"$make_wav" "$work/album one/take2.wav" 0.2 44100 2
"$make_wav" "$work/album one/cd 2/x.wav" 0.2 44100 2
echo "not audio" > "$work/album one/cover.txt"
echo "not audio" > "$work/singles/notes.txt"
# An output of ours in the folder is not listed again.
"$make_wav" "$work/album one/take2_44100_16_1.wav" 0.2 44100 2

# The Exec line with %F replaced by the files, as a desktop does.
exec_line=$(grep -m 1 '^Exec=' "$desktop_entry")
exec_line=${exec_line#Exec=}
[[ "$exec_line" == "sondrel %F" ]] || fail "the desktop entry's Exec is '$exec_line', not 'sondrel %F'"
grep -q '^MimeType=.*audio/flac;' "$desktop_entry" || fail "the desktop entry names no audio types"

# Starts a copy with the given arguments, in the folder singles; its list as
# it starts goes to $1.
start_copy()
{
    local dump="$1"
    shift
    cd "$work/singles"
    launch_program SONDREL_TEST_START_LIST_DUMP="$dump" -- "$@"
    cd - > /dev/null
    pids+=("$pid")
}

# Two files (one relative to the working folder, one a file URI), a folder
# (whose text file is left out), a text file named on its own (kept: the
# content decides what it is) and an option; and at once a second copy with
# other files.
start_copy "$work/first.txt" "$work/singles/a b.wav" c.wav "$work/album one" "$work/singles/notes.txt" --an-option
start_copy "$work/second.txt" "file://$work/album%20one/cd%202/x.wav"
wait_for_window "${pids[0]}" "the first copy"
first="$window"
wait_for_window "${pids[1]}" "the second copy"
second="$window"
[[ "$first" != "$second" ]] || fail "both copies share a window"
wait_for_file "$work/first.txt" 100 || fail "no list written to $work/first.txt"
wait_for_file "$work/second.txt" 100 || fail "no list written to $work/second.txt"

expected_first="$work/singles/a b.wav
$work/singles/c.wav
$work/album one/cd 2/x.wav
$work/album one/take2.wav
$work/album one/take10.wav
$work/singles/notes.txt"
[[ "$(cat "$work/first.txt")" == "$expected_first"* ]] || fail "the first list is:
$(cat "$work/first.txt")"
[[ "$(sed '/^$/d' "$work/first.txt")" == "$expected_first" ]] || fail "the first list holds more:
$(cat "$work/first.txt")"
[[ "$(sed '/^$/d' "$work/second.txt")" == "$work/album one/cd 2/x.wav" ]] || fail "the second list is:
$(cat "$work/second.txt")"
echo "ok: two copies, each with its own files, folders expanded without their other files"

close_window "$first"
close_window "$second"
for p in "${pids[@]}"; do
    wait_gone 20 "$p" || fail "a copy still runs 2 s after closing"
done
pids=()
echo "ok: both closed"
