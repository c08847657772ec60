#!/usr/bin/env bash
# Starts Sondrel.exe under Wine in a real window (the test command provides
# an X display with a window manager), checks the title, types a path into
# the input list and expects it to show at once (not only once the window
# is minimised and restored), then Chinese characters of a path and
# expects them drawn, closes the window as a user would and expects
# the program to end. A screenshot of each run and the pictures of the
# input list are left in SCREENSHOT_DIR for a person to look at.
#
#   smoke.sh SCREENSHOT_DIR Sondrel.exe TITLE EMULATOR [EMULATOR_ARGS...]
set -euo pipefail

screenshots="$1"
program="$2"
title="$3"
shift 3
emulator=("$@")

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/typing_shows.sh"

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

    # The input list, in the window's coordinates (MainContentComponent).
    changed=$(changed_pixels_after_typing "$window" 16 16 $((WIDTH - 32)) 201 'C:\Music\song.flac' \
        "$screenshots/sondrel-${locale%%.*}-typing")
    [[ "$changed" =~ ^[0-9]+$ && "$changed" -gt "$typing_shows_threshold" ]] ||
        fail "$locale: typing into the input list changed $changed pixels of it"

    # Chinese characters of a path, after it: a face without their glyphs
    # draws them with no width at all, whatever the interface language.
    chinese=$(changed_pixels_after_typing "$window" 16 16 $((WIDTH - 32)) 201 '音乐文件夹歌曲' \
        "$screenshots/sondrel-${locale%%.*}-chinese")
    [[ "$chinese" =~ ^[0-9]+$ && "$chinese" -gt "$typing_shows_threshold" ]] ||
        fail "$locale: Chinese characters typed changed $chinese pixels of the input list"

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

    echo "ok: $locale: '$title' ${WIDTH}x${HEIGHT}, typing shows ($changed pixels, Chinese $chinese), closed and gone"
done
