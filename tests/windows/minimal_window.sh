#!/usr/bin/env bash
# Types into a JUCE window with nothing of ours in it (minimal_window.exe)
# under Wine, once as JUCE leaves it and once with VBlankFallback, and
# expects the typing to show at once with the fallback. Without it, what
# JUCE and this Wine do by themselves is reported, not checked: JUCE 7
# repaints only on a vertical blank, which Wine 8 never reports, so nothing
# typed shows there until the window is minimised and restored.
#
#   minimal_window.sh SCREENSHOT_DIR minimal_window.exe EMULATOR [EMULATOR_ARGS...]
set -euo pipefail

screenshots="$1"
program="$2"
shift 2
emulator=("$@")
title="Minimal JUCE window"
pid=""

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/typing_shows.sh"

cleanup()
{
    [[ -n "$pid" ]] && kill -9 "$pid" 2> /dev/null || true
}
trap cleanup EXIT

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

[[ -n "${DISPLAY:-}" ]] || fail "no DISPLAY; run through scripts/with-display.sh"
mkdir -p "$screenshots"

# Sets `changed` to the pixels of the editor that typing changed.
type_into_window()
{
    local name="$1"
    shift
    "${emulator[@]}" "$program" "$@" &
    pid=$!

    local window=""
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --name "^${title}\$" 2> /dev/null | head -n 1) && [[ -n "$window" ]] && break
        kill -0 "$pid" 2> /dev/null || fail "$name: the program ended without a window"
        sleep 0.1
    done
    [[ -n "$window" ]] || fail "$name: no window titled '$title'"
    sleep 1

    local WIDTH="" HEIGHT="" X="" Y="" SCREEN="" WINDOW=""
    eval "$(xdotool getwindowgeometry --shell "$window")"
    changed=$(changed_pixels_after_typing "$window" 0 0 "$WIDTH" "$HEIGHT" 'C:\Music\song.flac' "$screenshots/minimal-$name")

    kill -9 "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    pid=""
    # The window must be gone before the next one is looked for.
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name "^${title}\$" > /dev/null 2>&1 || break
        sleep 0.1
    done
}

changed=""
type_into_window alone
if [[ "$changed" =~ ^[0-9]+$ && "$changed" -gt "$typing_shows_threshold" ]]; then
    echo "note: JUCE alone repaints under this Wine ($changed pixels changed); VBlankFallback may no longer be needed"
else
    echo "note: JUCE alone does not repaint under this Wine ($changed pixels changed)"
fi

type_into_window with-fallback --vblank-fallback
[[ "$changed" =~ ^[0-9]+$ && "$changed" -gt "$typing_shows_threshold" ]] ||
    fail "with VBlankFallback, typing changed $changed pixels of the window"
echo "ok: with VBlankFallback, typing shows at once ($changed pixels changed)"
