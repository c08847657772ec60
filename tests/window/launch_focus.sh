#!/usr/bin/env bash
# Right after launch the keyboard focus is in the input list: a path typed
# without a click goes there, and Tab on to Start then Space runs it.
#   launch_focus.sh <Sondrel> <title> <make_test_wav>
set -euo pipefail

program="$1"
title="$2"
make_wav="$3"
work="$(mktemp -d)"
pid=""

cleanup()
{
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

"$make_wav" "$work/typed.wav" 0.5 48000 2

# The pointer is kept away from the window: nothing but the launch may
# place the focus.
xdotool mousemove 0 0
XDG_CONFIG_HOME="$work/config" LC_ALL=en_US.UTF-8 SONDREL_TEST_STATE_DUMP="$work/state.txt" "$program" &
pid=$!
window=""
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --pid "$pid" --name "^${title}\$" 2> /dev/null | head -n 1) && [[ -n "$window" ]] && break
    sleep 0.1
done
[[ -n "$window" ]] || fail "no window"

# The window manager gives a new window the focus; wait for it, no click.
for _ in $(seq 50); do
    [[ "$(xdotool getwindowfocus 2> /dev/null)" == "$window" ]] && break
    sleep 0.1
done
sleep 0.3

xdotool type --delay 2 "$work/typed.wav"
# The input list, Add, Add a folder, Clear, the log, the output folder
# (Open output folder is off before a batch), three selectors, then Start.
for _ in 1 2 3 4 5 6 7 8 9; do
    xdotool key Tab
    sleep 0.05
done
xdotool key space

for _ in $(seq 100); do
    [[ -f "$work/state.txt" ]] && break
    sleep 0.1
done
[[ -f "$work/state.txt" ]] || fail "the typed path and Tab then Space ran no batch"
[[ -f "$work/typed_44100_16_1.wav" ]] || fail "no output for the typed path: $(cat "$work/state.txt")"
state=$(cat "$work/state.txt")
[[ "$(head -n 1 <<< "$state")" == "all done" ]] || fail "status is '$(head -n 1 <<< "$state")'"

wmctrl -i -c "$window"
for _ in $(seq 20); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2> /dev/null && fail "still running after close"
pid=""
echo "ok: a path typed at launch went into the input list; Tab and Space converted it"
