#!/usr/bin/env bash
# Pastes 20,000 paths (about 1 MB) into the real input box with Ctrl+V from a
# real clipboard owner (xclip) and checks that every line arrived. Before
# that, a line copied in the program itself is pasted, which the program
# takes from its own clipboard. The program writes the input box's text to
# $SONDREL_TEST_INPUT_DUMP after each paste: reading 20,000 lines back
# through the editor (select all, copy) takes minutes to draw.
#   paste_large.sh <Sondrel> <title>
set -euo pipefail

program="$1"
title="$2"
work="$(mktemp -d)"
pid=""
owner_pid=""

cleanup()
{
    [[ -n "$owner_pid" ]] && kill "$owner_pid" 2> /dev/null || true
    [[ -n "$pid" ]] && kill -9 "$pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

[[ -n "${DISPLAY:-}" ]] || fail "no DISPLAY; run through scripts/with-display.sh"
command -v xclip > /dev/null || fail "xclip is missing (scripts/setup.sh installs it)"

# Paths with spaces and characters beyond ASCII, one per line.
for i in $(seq -w 1 20000); do
    printf '/home/someone/Music/Artist %s/专辑/track %s.flac\n' "$i" "$i"
done > "$work/list"
lines=$(wc -l < "$work/list")
bytes=$(stat -c %s "$work/list")
[[ "$lines" -eq 20000 && "$bytes" -gt 900000 ]] || fail "the list is $lines lines, $bytes bytes"

# Waits until the dump equals the expected file.
expect_input_box()
{
    local expected="$1" what="$2"
    for _ in $(seq 300); do
        cmp -s "$work/dump" "$expected" 2> /dev/null && return 0
        sleep 0.1
    done
    [[ -f "$work/dump" ]] || fail "$what: nothing was pasted"
    fail "$what: the input box holds $(wc -l < "$work/dump") lines, $(stat -c %s "$work/dump") bytes, not $(wc -l < "$expected") lines, $(stat -c %s "$expected") bytes"
}

XDG_CONFIG_HOME="$work/config" SONDREL_TEST_INPUT_DUMP="$work/dump" LC_ALL=en_US.UTF-8 "$program" &
pid=$!
window=""
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --pid "$pid" --name "^${title}\$" 2> /dev/null | head -n 1) && [[ -n "$window" ]] && break
    sleep 0.1
done
[[ -n "$window" ]] || fail "no window"
xdotool windowactivate --sync "$window" 2> /dev/null || true
sleep 0.3

# 1. A line typed and copied in the program, pasted on the next line: the
#    program owns the clipboard itself.
xdotool mousemove --window "$window" 400 100 click 1
sleep 0.2
xdotool type --delay 2 "/typed/one.wav"
xdotool key --window "$window" shift+Home ctrl+c End Return ctrl+v
printf '/typed/one.wav\n/typed/one.wav' > "$work/expected"
expect_input_box "$work/expected" "paste from the program's own copy"
echo "ok: a line copied in the program pasted from its own clipboard"

# 2. xclip takes the clipboard (and stays in the foreground as its owner
#    until another takes it); the paste goes on a new line.
xclip -quiet -selection clipboard -i "$work/list" > /dev/null 2>&1 &
owner_pid=$!
for _ in $(seq 50); do
    [[ "$(xclip -o -selection clipboard 2> /dev/null | head -c 20)" == "/home/someone/Music/" ]] && break
    sleep 0.1
done
xdotool key --window "$window" Return ctrl+v
{
    printf '/typed/one.wav\n/typed/one.wav\n'
    cat "$work/list"
} > "$work/expected"
expect_input_box "$work/expected" "paste from xclip"
echo "ok: 20,000 paths pasted whole from another program"

wmctrl -i -c "$window"
for _ in $(seq 30); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2> /dev/null && fail "still running after close"
pid=""
echo "ok: closed"
