#!/usr/bin/env bash
# The real window as the desktop sees it: _NET_WM_NAME is the title,
# _NET_WM_ICON holds the icon at several sizes, WM_CLASS is the desktop
# entry's StartupWMClass, and where the display gives no scale of its own
# the window doubles with GDK_SCALE=2 and with the X resource Xft.dpi: 192.
#   desktop_integration.sh <Sondrel> <title> <desktop entry>
set -euo pipefail

program="$1"
title="$2"
desktop_entry="$3"

source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"

resources_set=""
cleanup_more()
{
    [[ -n "$resources_set" ]] && xprop -root -remove RESOURCE_MANAGER 2> /dev/null || true
}

# "Open with" offers the program for folders as well as audio files.
mime_types=";$(sed -n 's/^MimeType=//p' "$desktop_entry")"
for type in inode/directory audio/flac audio/mpeg; do
    [[ "$mime_types" == *";$type;"* ]] || fail "the desktop entry's MimeType lacks $type"
done

# The scale comes only from what each start is given.
unset GDK_SCALE

# Starts the program with extra environment settings (env syntax) and waits
# for its window.
start_program()
{
    # Each start a first run: a size remembered from the last would hide the scale's.
    rm -rf "$config/sondrel"
    launch_program "$@"
    wait_for_window "$pid"
}

# Polls until the window's property, as xprop prints it, is the expected
# line; the program sets it just after the window appears.
expect_property()
{
    local name="$1" expected="$2" actual=""
    for _ in $(seq 50); do
        actual=$(xprop -id "$window" "$name" 2> /dev/null) || true
        [[ "$actual" == "$expected" ]] && return 0
        sleep 0.1
    done
    fail "$name is '$actual', not '$expected'"
}

# The sizes of the images in _NET_WM_ICON ("16x16 32x32 ..."), each checked
# to hold its pixels and some opaque ones; "bad" if the data does not add up.
icon_sizes()
{
    xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON 2> /dev/null \
        | sed -n 's/^_NET_WM_ICON = //p' | tr -d ' ' | tr ',' '\n' \
        | awk '{ v[NR] = $1 }
               END {
                   i = 1; out = ""
                   while (i <= NR) {
                       w = v[i]; h = v[i + 1]; n = w * h
                       if (w < 1 || h < 1 || i + 1 + n > NR) { print "bad"; exit }
                       opaque = 0
                       for (p = i + 2; p < i + 2 + n; ++p) if (v[p] >= 4278190080) opaque = 1
                       if (! opaque) { print "bad"; exit }
                       out = out (out == "" ? "" : " ") w "x" h
                       i += 2 + n
                   }
                   print out
               }'
}

# The window's size; the program's window is looked up again each time, in
# case JUCE has replaced its native window meanwhile.
window_size()
{
    local found info
    for _ in $(seq 30); do
        found=$(find_window "$pid")
        if [[ -n "$found" ]] && info=$(xwininfo -id "$found" 2> /dev/null); then
            window="$found"
            awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w "x" h }' <<< "$info"
            return 0
        fi
        sleep 0.1
    done
    echo "none"
}

# Polls until the window has the expected size; prints the last size seen.
wait_for_size()
{
    local expected="$1" size=""
    for _ in $(seq 30); do
        size=$(window_size)
        [[ "$size" == "$expected" ]] && break
        sleep 0.1
    done
    echo "$size"
}

# --- Properties, at no scale --------------------------------------------------
start_program

expect_property _NET_WM_NAME "_NET_WM_NAME(UTF8_STRING) = \"$title\""

sizes=""
for _ in $(seq 50); do
    sizes=$(icon_sizes)
    [[ "$sizes" == "16x16 32x32 48x48 64x64 128x128" ]] && break
    sleep 0.1
done
[[ "$sizes" == "16x16 32x32 48x48 64x64 128x128" ]] || fail "_NET_WM_ICON holds '$sizes'"

wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")
[[ -n "$wm_class" ]] || fail "no StartupWMClass in $desktop_entry"
# WM_CLASS is the instance name, then the class the entry must name.
expect_property WM_CLASS "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\""

base_size=$(window_size)
[[ "$base_size" == 800x600 ]] || fail "unscaled window is $base_size, not 800x600 (does this display scale already?)"

# Made as small as it gets, the window keeps its minimum size.
xdotool windowsize "$window" 300 200
min_size=$(wait_for_size 776x389)
[[ "$min_size" == 776x389 ]] || fail "shrunk to 300x200, the window is $min_size, not 776x389"
close_and_wait 50
echo "ok: _NET_WM_NAME '$title', icons $sizes, WM_CLASS $wm_class, $base_size, at least $min_size"

# --- Scale from GDK_SCALE -----------------------------------------------------
start_program GDK_SCALE=2
size=$(wait_for_size 1600x1200)
[[ "$size" == 1600x1200 ]] || fail "with GDK_SCALE=2 the window is $size, not 1600x1200"
expect_property _NET_WM_NAME "_NET_WM_NAME(UTF8_STRING) = \"$title\""
close_and_wait 50
echo "ok: GDK_SCALE=2 gives $size"

# --- Scale from Xft.dpi -------------------------------------------------------
# The resource database belongs to the display: set only on one that has
# none (the test display), and removed again.
if [[ "$(xprop -root RESOURCE_MANAGER 2> /dev/null)" != *"not found"* ]]; then
    echo "skipped: this display has a resource database of its own; Xft.dpi not tried"
    exit 0
fi
resources_set=1
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.antialias:\t1\nXft.dpi:\t192\n')"
start_program
size=$(wait_for_size 1600x1200)
[[ "$size" == 1600x1200 ]] || fail "with Xft.dpi 192 the window is $size, not 1600x1200"
close_and_wait 50
xprop -root -remove RESOURCE_MANAGER
resources_set=""
echo "ok: Xft.dpi 192 gives $size"
