#!/usr/bin/env bash
# Starts the real program in a real window (the test command provides an X
# display with a window manager), checks the title and the content size,
# then closes the window as a user would and expects the process to be gone.
#   smoke.sh <Sondrel> <title>
set -euo pipefail

program="$1"
title="$2"

source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"

for locale in en_US.UTF-8 zh_TW.UTF-8 zh_CN.UTF-8; do
    # Each start a first run, at the default size. An option is no file, and
    # a file named that is not there only goes into the input list.
    rm -rf "$config/sondrel"
    launch_program LC_ALL="$locale" -- --some-argument /not/there.wav
    wait_for_window "$pid" "the program in $locale"

    [[ "$(xdotool getwindowname "$window")" == "$title" ]] || fail "$locale: title is '$(xdotool getwindowname "$window")'"

    geometry=$(xdotool getwindowgeometry --shell "$window")
    eval "$geometry"
    [[ "$WIDTH" == 800 && "$HEIGHT" == 600 ]] || fail "$locale: content is ${WIDTH}x${HEIGHT}, not 800x600"

    # One window only: no splash screen or second top-level window.
    count=$(xdotool search --onlyvisible --pid "$pid" 2> /dev/null | wc -l)
    [[ "$count" -le 1 ]] || fail "$locale: $count visible windows"

    # Close it through the window manager, as the title bar's button does,
    # once the program has settled after start-up.
    sleep 0.5
    close_and_wait 20

    echo "ok: $locale: '$title' ${WIDTH}x${HEIGHT}, closed and gone"
done
