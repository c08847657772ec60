#!/usr/bin/env bash
# Starts the real program in a real window (the test command provides an X
# display with a window manager), checks the title and the content size,
# then closes the window as a user would and expects the process to be gone.
#   smoke.sh <Sondrel> <title>
set -euo pipefail

program="$1"
title="$2"

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

[[ -n "${DISPLAY:-}" ]] || fail "no DISPLAY; run through scripts/with-display.sh"

config="$(mktemp -d)"
trap 'rm -rf "$config"' EXIT

for locale in en_US.UTF-8 zh_TW.UTF-8 zh_CN.UTF-8; do
    # Each start a first run, at the default size. An option is no file, and
    # a file named that is not there only goes into the input list.
    rm -rf "$config/sondrel"
    XDG_CONFIG_HOME="$config" LC_ALL="$locale" "$program" --some-argument /not/there.wav &
    pid=$!

    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --pid "$pid" --name "^${title}\$" 2> /dev/null | head -n 1) && [[ -n "$window" ]] && break
        kill -0 "$pid" 2> /dev/null || fail "$locale: the program ended before showing a window"
        sleep 0.1
    done
    [[ -n "$window" ]] || fail "$locale: no window titled '$title'"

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
    wmctrl -i -c "$window"

    for _ in $(seq 20); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2> /dev/null; then
        kill -9 "$pid"
        fail "$locale: still running 2 s after the window was closed"
    fi
    wait "$pid" || fail "$locale: exit code $?"

    echo "ok: $locale: '$title' ${WIDTH}x${HEIGHT}, closed and gone"
done
