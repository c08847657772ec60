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
work="$(mktemp -d)"
pids=()

cleanup()
{
    for p in "${pids[@]}"; do
        kill -9 "$p" 2> /dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

[[ -n "${DISPLAY:-}" ]] || fail "no DISPLAY; run through scripts/with-display.sh"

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

# Starts a copy with the given arguments; its list as it starts goes to $1.
start_copy()
{
    local dump="$1"
    shift
    (cd "$work/singles" && exec env XDG_CONFIG_HOME="$work/config" LC_ALL=en_US.UTF-8 SONDREL_TEST_START_LIST_DUMP="$dump" "$program" "$@") &
    pids+=($!)
}

window_of()
{
    local window=""
    for _ in $(seq 100); do
        window=$(xdotool search --all --onlyvisible --pid "$1" --name "^${title}\$" 2> /dev/null | head -n 1) && [[ -n "$window" ]] && break
        kill -0 "$1" 2> /dev/null || fail "a copy ended before showing its window"
        sleep 0.1
    done
    [[ -n "$window" ]] || fail "no window for $1"
    echo "$window"
}

wait_for()
{
    for _ in $(seq 100); do
        [[ -f "$1" ]] && return 0
        sleep 0.1
    done
    fail "no list written to $1"
}

# Two files (one relative to the working folder, one a file URI), a folder,
# a file that is not audio and an option; and at once a second copy with
# other files.
start_copy "$work/first.txt" "$work/singles/a b.wav" c.wav "$work/album one" "$work/singles/notes.txt" --an-option
start_copy "$work/second.txt" "file://$work/album%20one/cd%202/x.wav"
first=$(window_of "${pids[0]}")
second=$(window_of "${pids[1]}")
[[ "$first" != "$second" ]] || fail "both copies share a window"
wait_for "$work/first.txt"
wait_for "$work/second.txt"

expected_first="$work/singles/a b.wav
$work/singles/c.wav
$work/album one/cd 2/x.wav
$work/album one/take2.wav
$work/album one/take10.wav"
[[ "$(cat "$work/first.txt")" == "$expected_first"* ]] || fail "the first list is:
$(cat "$work/first.txt")"
[[ "$(sed '/^$/d' "$work/first.txt")" == "$expected_first" ]] || fail "the first list holds more:
$(cat "$work/first.txt")"
[[ "$(sed '/^$/d' "$work/second.txt")" == "$work/album one/cd 2/x.wav" ]] || fail "the second list is:
$(cat "$work/second.txt")"
echo "ok: two copies, each with its own files, folders expanded, other files left out"

wmctrl -i -c "$first"
wmctrl -i -c "$second"
for p in "${pids[@]}"; do
    for _ in $(seq 20); do
        kill -0 "$p" 2> /dev/null || break
        sleep 0.1
    done
    kill -0 "$p" 2> /dev/null && fail "a copy still runs 2 s after closing"
done
pids=()
echo "ok: both closed"
