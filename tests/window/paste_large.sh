#!/usr/bin/env bash
# Pastes 20,000 paths (about 1 MB) into the real input box with Ctrl+V from a
# real clipboard owner (xclip) and checks that every line arrived. Before
# that, a line copied in the program itself is pasted, which the program
# takes from its own clipboard. The program writes the input box's text to
# input.txt in the folder $SONDREL_TEST_LISTENER after each paste: reading
# 20,000 lines back through the editor (select all, copy) takes minutes to
# draw.
#   paste_large.sh <Sondrel> <title>
set -euo pipefail

program="$1"
title="$2"

source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"
require_tools xclip

write_large_list "$work/list" /home/someone
lines=$(wc -l < "$work/list")
bytes=$(stat -c %s "$work/list")
[[ "$lines" -eq 20000 && "$bytes" -gt 900000 ]] || fail "the list is $lines lines, $bytes bytes"

# Waits until the dump equals the expected file.
expect_input_box()
{
    local expected="$1" what="$2"
    wait_for_same "$work/input.txt" "$expected" && return 0
    [[ -f "$work/input.txt" ]] || fail "$what: nothing was pasted"
    fail "$what: the input box holds $(wc -l < "$work/input.txt") lines, $(stat -c %s "$work/input.txt") bytes, not $(wc -l < "$expected") lines, $(stat -c %s "$expected") bytes"
}

launch_program SONDREL_TEST_LISTENER="$work"
wait_for_window "$pid"
activate_window "$window"

# 1. A line typed and copied in the program, pasted on the next line: the
#    program owns the clipboard itself.
click_at 400 100
xdotool type --delay 2 "/typed/one.wav"
xdotool key --window "$window" shift+Home ctrl+c End Return ctrl+v
printf '/typed/one.wav\n/typed/one.wav' > "$work/expected"
expect_input_box "$work/expected" "paste from the program's own copy"
echo "ok: a line copied in the program pasted from its own clipboard"

# 2. xclip takes the clipboard (and stays in the foreground as its owner
#    until another takes it); the paste goes on a new line.
own_clipboard "$work/list"
xdotool key --window "$window" Return ctrl+v
{
    printf '/typed/one.wav\n/typed/one.wav\n'
    cat "$work/list"
} > "$work/expected"
expect_input_box "$work/expected" "paste from xclip"
echo "ok: 20,000 paths pasted whole from another program"

close_and_wait 100
echo "ok: closed"
