#!/usr/bin/env bash
# Runs a command under its own Xvfb display with a window manager, so that
# windows get a title bar and the usual window-manager atoms. The screen is
# large enough for the window at twice its size.
set -euo pipefail

display_number=$((100 + RANDOM % 800))
while [[ -e "/tmp/.X11-unix/X$display_number" || -e "/tmp/.X$display_number-lock" ]]; do
    display_number=$((display_number + 1))
done

Xvfb ":$display_number" -screen 0 2560x1600x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
wm_pid=""
cleanup()
{
    [[ -n "$wm_pid" ]] && kill "$wm_pid" 2> /dev/null || true
    kill "$xvfb_pid" 2> /dev/null || true
    wait 2> /dev/null || true
}
trap cleanup EXIT

export DISPLAY=":$display_number"
for _ in $(seq 100); do
    xdpyinfo > /dev/null 2>&1 && break
    sleep 0.1
done

openbox > /dev/null 2>&1 &
wm_pid=$!
sleep 0.5

"$@"
