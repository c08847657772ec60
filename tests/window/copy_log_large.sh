#!/usr/bin/env bash
# Copies a log of 20,000 lines (about 1.6 MB) out of the real program with
# Ctrl+A, Ctrl+C and reads it back with xclip, another program; then pastes
# it into the program's own input box, which reads it from the program's
# own clipboard owner like any other. The program writes the status row and
# the log to $SONDREL_TEST_STATE_DUMP at the end of a batch, and the input
# box to $SONDREL_TEST_INPUT_DUMP after each paste.
#   copy_log_large.sh <Sondrel> <title>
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

# Entries that do not exist, so the batch is quick and each gets its reason.
for i in $(seq -w 1 20000); do
    printf '/nowhere/Music/Artist %s/专辑/track %s.flac\n' "$i" "$i"
done > "$work/list"

waitForFile()
{
    for _ in $(seq 300); do
        cmp -s "$1" "$2" 2> /dev/null && return 0
        sleep 0.1
    done
    return 1
}

SONDREL_TEST_INPUT_DUMP="$work/input" SONDREL_TEST_STATE_DUMP="$work/state" LC_ALL=en_US.UTF-8 "$program" &
pid=$!
window=""
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --pid "$pid" --name "^${title}\$" 2> /dev/null | head -n 1) && [[ -n "$window" ]] && break
    sleep 0.1
done
[[ -n "$window" ]] || fail "no window"
xdotool windowactivate --sync "$window" 2> /dev/null || true
sleep 0.3

# The entries go in through a paste from xclip.
xclip -quiet -selection clipboard -i "$work/list" > /dev/null 2>&1 &
owner_pid=$!
for _ in $(seq 50); do
    [[ "$(timeout 5 xclip -o -selection clipboard 2> /dev/null | head -c 9)" == "/nowhere/" ]] && break
    sleep 0.1
done
xdotool mousemove --window "$window" 400 100 click 1
sleep 0.2
xdotool key --window "$window" ctrl+v
waitForFile "$work/input" "$work/list" || fail "the entries were not pasted"

# Start, and wait for the end of the batch.
xdotool mousemove --window "$window" 712 572 click 1
for _ in $(seq 600); do
    [[ -f "$work/state" ]] && break
    sleep 0.1
done
[[ -f "$work/state" ]] || fail "the batch did not end"
status_bytes=$(head -n 1 "$work/state" | wc -c)
tail -c +$((status_bytes + 1)) "$work/state" > "$work/log"
log_lines=$(grep -c "    not converted: " "$work/log" || true)
log_bytes=$(stat -c %s "$work/log")
[[ "$log_lines" -eq 20000 && "$log_bytes" -gt 1500000 ]] || fail "the log is $log_lines failed lines, $log_bytes bytes"

# Copy the whole log; xclip reads it back whole.
xdotool mousemove --window "$window" 400 400 click 1
sleep 0.2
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

# Pasted into the program's own input box after Clear Input Files.
xdotool mousemove --window "$window" 719 237 click 1
sleep 0.2
xdotool mousemove --window "$window" 400 100 click 1
sleep 0.2
xdotool key --window "$window" ctrl+v
waitForFile "$work/input" "$work/log" || fail "the input box holds $(stat -c %s "$work/input") bytes after the paste, not $log_bytes"
echo "ok: the copied log pasted whole into the program's own input box"

wmctrl -i -c "$window"
for _ in $(seq 30); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2> /dev/null && fail "still running after close"
pid=""
echo "ok: closed"
