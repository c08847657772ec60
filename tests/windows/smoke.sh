#!/usr/bin/env bash
# Starts Sondrel.exe under Wine in a real window (the test command provides
# an X display with a window manager), checks the title, closes the window
# as a user would and expects the program to end. A screenshot of each run
# is left in SCREENSHOT_DIR for a person to look at.
#
#   smoke.sh SCREENSHOT_DIR Sondrel.exe EMULATOR [EMULATOR_ARGS...]
set -euo pipefail

screenshots="$1"
program="$2"
shift 2
emulator=("$@")
title="Sondrel 1.0.5.11"

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

[[ -n "${DISPLAY:-}" ]] || fail "no DISPLAY; run through scripts/with-display.sh"
mkdir -p "$screenshots"

for locale in en_US.UTF-8 zh_TW.UTF-8; do
    LC_ALL="$locale" "${emulator[@]}" "$program" &
    pid=$!

    window=""
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --name "^${title}\$" 2> /dev/null | head -n 1) && [[ -n "$window" ]] && break
        kill -0 "$pid" 2> /dev/null || fail "$locale: the program ended without a window"
        sleep 0.1
    done
    [[ -n "$window" ]] || fail "$locale: no window titled '$title'"
    [[ "$(xdotool getwindowname "$window")" == "$title" ]] || fail "$locale: title is '$(xdotool getwindowname "$window")'"

    count=$(xdotool search --onlyvisible --name "^${title}\$" 2> /dev/null | wc -l)
    [[ "$count" -eq 1 ]] || fail "$locale: $count windows titled '$title'"

    geometry=$(xdotool getwindowgeometry --shell "$window")
    eval "$geometry"

    # Let it paint before the picture; the picture is not checked here.
    sleep 1
    import -window root "$screenshots/sondrel-${locale%%.*}.png" 2> /dev/null || true

    wmctrl -i -c "$window"

    for _ in $(seq 100); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2> /dev/null; then
        kill -9 "$pid"
        fail "$locale: still running 10 s after the window was closed"
    fi
    wait "$pid" || fail "$locale: exit code $?"

    echo "ok: $locale: '$title' ${WIDTH}x${HEIGHT}, closed and gone"
done
