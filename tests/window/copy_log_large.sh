#!/usr/bin/env bash
# Copies a log of 20,000 lines (about 1.6 MB) out of the real program with
# Ctrl+A, Ctrl+C and reads it back with xclip, another program; then pastes
# it into the program's own input box, which reads it from the program's
# own clipboard owner like any other. The program writes the status row and
# the log to state.txt in the folder $SONDREL_TEST_LISTENER at the end of a
# batch, and the input box to input.txt there after each paste.
#   copy_log_large.sh <Sondrel> <title>
set -euo pipefail

program="$1"
title="$2"

source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"
require_tools xclip

# Entries that do not exist, so the batch is quick and each gets its reason.
write_large_list "$work/list" /nowhere

launch_program SONDREL_TEST_LISTENER="$work"
wait_for_window "$pid"
activate_window "$window"

# The entries go in through a paste from xclip.
own_clipboard "$work/list"
click_at 400 100
xdotool key --window "$window" ctrl+v
wait_for_same "$work/input.txt" "$work/list" || fail "the entries were not pasted"

# Start, and wait for the end of the batch.
click_at 712 572
wait_for_file "$work/state.txt" 600 || fail "the batch did not end"
status_bytes=$(head -n 1 "$work/state.txt" | wc -c)
tail -c +$((status_bytes + 1)) "$work/state.txt" > "$work/log"
log_lines=$(grep -c "    not converted: " "$work/log" || true)
log_bytes=$(stat -c %s "$work/log")
[[ "$log_lines" -eq 20000 && "$log_bytes" -gt 1500000 ]] || fail "the log is $log_lines failed lines, $log_bytes bytes"

# Copy the whole log; xclip reads it back whole.
click_at 400 400
xdotool key --window "$window" ctrl+a ctrl+c
copied=0
for _ in $(seq 20); do
    # An owner that cannot hand over a large text leaves xclip waiting.
    timeout 5 xclip -o -selection clipboard > "$work/copied" 2> /dev/null || true
    cmp -s "$work/copied" "$work/log" && copied=1 && break
    sleep 0.1
done
[[ "$copied" -eq 1 ]] || fail "xclip read $(stat -c %s "$work/copied") bytes, not the log's $log_bytes"
echo "ok: a log of $log_bytes bytes copied whole to another program"

# Pasted into the program's own input box after "Clear input files".
click_at 719 237
click_at 400 100
xdotool key --window "$window" ctrl+v
wait_for_same "$work/input.txt" "$work/log" || fail "the input box holds $(stat -c %s "$work/input.txt") bytes after the paste, not $log_bytes"
echo "ok: the copied log pasted whole into the program's own input box"

close_and_wait 300
echo "ok: closed"
