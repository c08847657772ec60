#!/usr/bin/env bash
# Right after launch the keyboard focus is in the input list: a path typed
# without a click goes there, and Tab on to Start then Space runs it.
#   launch_focus.sh <Sondrel> <title> <make_test_wav>
set -euo pipefail

program="$1"
title="$2"
make_wav="$3"

source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"

"$make_wav" "$work/typed.wav" 0.5 48000 2

# The pointer is kept away from the window: nothing but the launch may
# place the focus.
xdotool mousemove 0 0
launch_program SONDREL_TEST_LISTENER="$work"
wait_for_window "$pid"

# The window manager gives a new window the focus; wait for it, no click.
for _ in $(seq 50); do
    [[ "$(xdotool getwindowfocus 2> /dev/null)" == "$window" ]] && break
    sleep 0.1
done
sleep 0.3

xdotool type --delay 2 "$work/typed.wav"
start_from_keyboard

wait_for_file "$work/state.txt" 100 || fail "the typed path and Tab then Space ran no batch"
[[ -f "$work/typed_44100_16_1.wav" ]] || fail "no output for the typed path: $(cat "$work/state.txt")"
state=$(cat "$work/state.txt")
[[ "$(head -n 1 <<< "$state")" == "all done" ]] || fail "status is '$(head -n 1 <<< "$state")'"

close_and_wait 20
echo "ok: a path typed at launch went into the input list; Tab and Space converted it"
