#!/usr/bin/env bash
# Files and folders named on the command line, as a file manager's "Open
# with" passes them through the desktop entry's Exec line: they fill the
# input list as a drop does (folders expanded, other files left out, file
# URIs read); a second start while the window is open adds its files to that
# window (names that are no UTF-8 kept as their bytes) and shows none of its
# own, unless it keeps its settings elsewhere.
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
# it starts goes to start-list.txt in the listener folder $1.
start_copy()
{
    local listener="$1"
    shift
    mkdir -p "$listener"
    cd "$work/singles"
    launch_program SONDREL_TEST_LISTENER="$listener" -- "$@"
    cd - > /dev/null
    pids+=("$pid")
}

# Two files (one relative to the working folder), a folder (whose text file
# is left out), a text file named on its own (kept: the content decides what
# it is) and an option.
start_copy "$work/first" "$work/singles/a b.wav" c.wav "$work/album one" "$work/singles/notes.txt" --an-option
wait_for_window "${pids[0]}" "the first copy"
first="$window"
wait_for_file "$work/first/start-list.txt" 100 || fail "no list written to $work/first/start-list.txt"

expected_first="$work/singles/a b.wav
$work/singles/c.wav
$work/album one/cd 2/x.wav
$work/album one/take2.wav
$work/album one/take10.wav
$work/singles/notes.txt"
[[ "$(cat "$work/first/start-list.txt")" == "$expected_first"* ]] || fail "the first list is:
$(cat "$work/first/start-list.txt")"
[[ "$(sed '/^$/d' "$work/first/start-list.txt")" == "$expected_first" ]] || fail "the first list holds more:
$(cat "$work/first/start-list.txt")"
echo "ok: files and folders from the command line, folders expanded without their other files"

# A second start, from another folder: a file URI, a relative name in
# Latin-1 and a folder. It hands them to the first window and ends.
mv "$work/singles/c.wav" "$work/singles/"$'caf\xe9'".wav"
mkdir "$work/other"
"$make_wav" "$work/other/y.wav" 0.2 44100 2
rm "$work/first/start-list.txt"
cd "$work/singles"
env XDG_CONFIG_HOME="$config" LC_ALL=en_US.UTF-8 "$program" "file://$work/album%20one/cd%202/x.wav" $'caf\xe9'".wav" "$work/other" &
second_pid=$!
cd - > /dev/null
pids+=("$second_pid")
wait_gone 100 "$second_pid" || fail "the second start still runs after 10 s"
wait "$second_pid" || fail "the second start ended with exit code $?"
wait_for_file "$work/first/start-list.txt" 100 || fail "the first window wrote no list after the second start"
expected_added="$expected_first
$work/album one/cd 2/x.wav
file://$work/singles/caf%E9.wav
$work/other/y.wav"
[[ "$(sed '/^$/d' "$work/first/start-list.txt")" == "$expected_added" ]] || fail "after the second start the list is:
$(cat "$work/first/start-list.txt")"
windows=$(xdotool search --all --onlyvisible --name "^${title}\$" 2> /dev/null | wc -l)
[[ "$windows" == 1 ]] || fail "$windows windows after the second start"
echo "ok: a second start added its files to the first window and opened none"

# Settings kept elsewhere: a window of its own.
mkdir "$work/second"
launch_program XDG_CONFIG_HOME="$work/other config" SONDREL_TEST_LISTENER="$work/second" -- "$work/other/y.wav"
pids+=("$pid")
wait_for_window "$pid" "a copy with other settings"
second="$window"
[[ "$first" != "$second" ]] || fail "the copy with other settings shares the first window"
wait_for_file "$work/second/start-list.txt" 100 || fail "no list written to $work/second/start-list.txt"
[[ "$(sed '/^$/d' "$work/second/start-list.txt")" == "$work/other/y.wav" ]] || fail "the second list is:
$(cat "$work/second/start-list.txt")"
echo "ok: a copy with settings of its own has its own window"

close_window "$first"
close_window "$second"
for p in "${pids[@]}"; do
    wait_gone 20 "$p" || fail "a copy still runs 2 s after closing"
done
pids=()
echo "ok: both closed"
