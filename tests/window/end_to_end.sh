#!/usr/bin/env bash
# Drives the real program in a real window with the keyboard and the mouse:
# a batch to its end, a Stop in the middle of a long file, closing the
# window during a batch (the question, Keep converting, Stop and quit), and
# a batch with a failure started from the keyboard alone.
#   end_to_end.sh <Sondrel> <title> <make_test_wav>
set -euo pipefail

program="$1"
title="$2"
make_wav="$3"

source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"

# Each start is a first run: no settings from the one before. Arguments go
# before the program (taskset and its own).
start_program()
{
    rm -rf "$config"
    launch_program SONDREL_TEST_LISTENER="$work" "$@"
    wait_for_window "$pid"
    activate_window "$window"
}

type_inputs()
{
    click_at 400 100
    for path in "$@"; do
        xdotool type --delay 2 "$path"
        xdotool key Return
    done
}

# 192000 Hz and 24 bits, so that the long file takes a while. A click opens
# a selector's menu; Escape closes it and leaves the keyboard focus there,
# where the arrow keys step through the items.
choose_slow_settings()
{
    click_at 150 572
    xdotool key Escape Up Up Up Up Up Up
    click_at 370 572
    xdotool key Escape Down
    sleep 0.2
}

press_start()
{
    click_at 712 572
}

# The question's windows (normally one), by their title ("Stop the
# conversion and quit?"; the question mark is the pattern's).
questions()
{
    xdotool search --all --onlyvisible --pid "$pid" --name '^Stop the conversion and quit\?$' 2> /dev/null || true
}

wait_for_question()
{
    question=""
    for _ in $(seq 50); do
        question=$(questions | head -n 1)
        [[ -n "$question" ]] && return 0
        sleep 0.1
    done
    return 1
}

# Answers the question from the keyboard: Return is Stop and quit, Escape
# Keep converting.
answer_question()
{
    activate_window "$question" 0.2
    xdotool key "$1"
}

no_leftovers()
{
    local leftovers
    leftovers=$(find "$work" -name '.*' -type f -o -name '*.part' -type f)
    [[ -z "$leftovers" ]] || fail "temporary files left: $leftovers"
}

"$make_wav" "$work/first.wav" 1 48000 2
"$make_wav" "$work/second.wav" 0.5 22050 2
"$make_wav" "$work/long.wav" 600 48000 2

# 1. Two typed paths, Start, then both outputs appear, complete.
start_program
type_inputs "$work/first.wav" "$work/second.wav"
press_start
for _ in $(seq 100); do
    [[ -f "$work/first_44100_16_1.wav" && -f "$work/second_44100_16_1.wav" ]] && break
    sleep 0.1
done
[[ -f "$work/first_44100_16_1.wav" ]] || fail "first output missing"
[[ -f "$work/second_44100_16_1.wav" ]] || fail "second output missing"
# 44099 frames of 16-bit mono after a 44-byte header.
[[ $(stat -c %s "$work/first_44100_16_1.wav") -ge $((44 + 44099 * 2)) ]] || fail "first output is short"
no_leftovers
close_and_wait 20
echo "ok: batch of two typed paths converted"

# 2. Stop in the middle of a long file: nothing of it is left.
start_program
type_inputs "$work/long.wav"
choose_slow_settings
# Start, and Stop 50 ms later: the converter is quick, so the stop must
# come early to find the file in progress.
xdotool mousemove --window "$window" 712 572 click 1 sleep 0.05 click 1
sleep 0.3
sleep 1
[[ ! -e "$work/long_192000_24_1.wav" ]] || fail "stopped output was kept"
no_leftovers
close_and_wait 20
echo "ok: stop mid-file left no output"

# 3. Closing the window during a batch asks first. Keep converting goes on
# to the end of the batch; Stop and quit ends the program within a few
# seconds and leaves nothing of the files in progress. On one core, a long
# file takes about half a second: the batches last long enough to answer.
long_inputs=()
for i in $(seq 10); do
    ln "$work/long.wav" "$work/long$i.wav"
    long_inputs+=("$work/long$i.wav")
done
rm -f "$work/state.txt"
start_program taskset -c 0
type_inputs "${long_inputs[@]:0:3}"
choose_slow_settings
press_start
sleep 0.05
close_window "$window"
wait_for_question || fail "no question when closing during a batch"
# A second close while it shows asks no second time.
close_window "$window"
sleep 0.3
[[ $(questions | wc -l) -eq 1 ]] || fail "$(questions | wc -l) questions after a second close"
kill -0 "$pid" 2> /dev/null || fail "the program ended while asking"
answer_question Escape
for _ in $(seq 600); do
    [[ -f "$work/state.txt" ]] && break
    kill -0 "$pid" 2> /dev/null || fail "the program ended after Keep converting"
    sleep 0.1
done
[[ -f "$work/state.txt" ]] || fail "the batch did not end after Keep converting"
[[ "$(head -n 1 "$work/state.txt")" == "all done" ]] || fail "after Keep converting: '$(head -n 1 "$work/state.txt")'"
[[ -z "$(questions)" ]] || fail "the question is still showing"
for i in 1 2 3; do
    [[ -f "$work/long${i}_192000_24_1.wav" ]] || fail "no output for long$i.wav after Keep converting"
done
rm -f "$work"/long*_192000_24_1.wav "$work/state.txt"
close_window "$window"
wait_gone 20 || fail "still running after the batch that went on"
pid=""
echo "ok: closing during a batch asked once; Keep converting went on to the end"

# Again, ten files: Stop and quit.
start_program taskset -c 0
type_inputs "${long_inputs[@]}"
choose_slow_settings
press_start
sleep 0.05
close_window "$window"
wait_for_question || fail "no question the second time"
answer_question Return
wait_gone 50 || fail "still running 5 s after Stop and quit"
pid=""
[[ ! -e "$work/state.txt" ]] || fail "the batch ended before Stop and quit"
for i in $(seq 10); do
    [[ ! -e "$work/long${i}_192000_24_1.wav" ]] || fail "output of the abandoned long$i.wav was kept"
done
no_leftovers
rm -f "${long_inputs[@]}"
echo "ok: Stop and quit ended the program, nothing left"

# With no batch running, closing quits at once.
start_program
sleep 0.3
close_window "$window"
wait_gone 20 || fail "still running 2 s after closing with no batch"
pid=""
echo "ok: closing with no batch quit at once"

# 4. From the keyboard alone: Tab from the input list to Start, Space. A
# batch with a failure ends with its summary line and says it is not all
# done.
rm -f "$work/first_44100_16_1.wav" "$work/state.txt"
start_program
type_inputs "$work/missing.wav" "$work/first.wav"
start_from_keyboard
wait_for_file "$work/state.txt" 100 || fail "Tab then Space did not run a batch to its end"
[[ -f "$work/first_44100_16_1.wav" ]] || fail "no output from the keyboard-started batch"
state=$(cat "$work/state.txt")
[[ "$(head -n 1 <<< "$state")" == "done: 1 written, 1 not converted" ]] || fail "status is '$(head -n 1 <<< "$state")'"
grep -qx "$work/missing.wav    not converted: there is no such file" <<< "$state" || fail "no line for the missing file: $state"
grep -qx "written: 1, not converted: 1" <<< "$state" || fail "no summary line: $state"
close_and_wait 20
echo "ok: Tab and Space started a batch; its failure is counted and the status says so"
