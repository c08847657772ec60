# Sourced by the Windows window tests: whether what is typed into a window
# shows on the screen without the window being minimised and restored.
#
#   changed_pixels_after_typing WINDOW X Y WIDTH HEIGHT TEXT PICTURE_PREFIX
#
# Clicks into the area (window coordinates), takes a picture of it, types
# TEXT, waits, takes another and prints how many pixels differ. The pictures
# are left at PICTURE_PREFIX-before.png and -after.png.

# A blinking caret changes a few dozen pixels; a line of text far more.
typing_shows_threshold=200

changed_pixels_after_typing()
{
    local window="$1" x="$2" y="$3" width="$4" height="$5" text="$6" prefix="$7"
    local crop="${width}x${height}+${x}+${y}"

    xdotool windowactivate --sync "$window" 2> /dev/null || true
    xdotool mousemove --window "$window" $((x + width / 2)) $((y + height / 2)) click 1
    # What the click itself redraws is in the first picture.
    sleep 1
    import -window "$window" -crop "$crop" +repage "$prefix-before.png"
    xdotool type --delay 20 "$text"
    sleep 1.5
    import -window "$window" -crop "$crop" +repage "$prefix-after.png"
    # compare prints the count on stderr and exits 1 when pictures differ.
    compare -metric AE "$prefix-before.png" "$prefix-after.png" null: 2>&1 || true
}
