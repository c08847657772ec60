#!/usr/bin/env bash
# The settings kept between runs, in the real program: selectors changed and
# the window moved and resized come back at the next start (the batch's
# output name shows the selectors' values), a batch start keeps them even if
# the program is then killed, and a damaged settings file or one that cannot
# be written leaves a working window with the defaults.
#   remembered_settings.sh <Sondrel> <title> <make_test_wav>
set -euo pipefail

program="$1"
title="$2"
make_wav="$3"

source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"

settings="$config/sondrel/settings.json"
# The clicks here are given longer to take effect.
click_settle=0.4

# Starts the program with the settings folder $1 ($config by default).
start_program()
{
    rm -f "$work/state.txt"
    launch_program XDG_CONFIG_HOME="${1:-$config}" SONDREL_TEST_LISTENER="$work"
    wait_for_window "$pid"
    activate_window "$window"
}

# The selectors as the window at its size has them: a click opens one's
# menu, Escape closes it with the focus left there, the arrows step.
choose_settings()
{
    local bottom=$(($1 - 28))
    click_at 150 "$bottom"
    xdotool key Escape
    sleep 0.2
    xdotool key Up Up Up Up Up Up
    click_at 370 "$bottom"
    xdotool key Escape
    sleep 0.2
    xdotool key Down
    click_at 570 "$bottom"
    xdotool key Escape
    sleep 0.2
    xdotool key Down
    sleep 0.2
}

# Types one path into the input list, starts, and waits for the batch's end.
run_batch()
{
    local bottom=$(($1 - 28))
    click_at 400 100
    xdotool key ctrl+a BackSpace
    xdotool type --delay 2 "$2"
    sleep 0.2
    click_at $(($3 - 88)) "$bottom"
    wait_for_file "$work/state.txt" 100 || fail "the batch did not end"
}

geometry()
{
    xdotool getwindowgeometry "$window" | tr -s ' ' | grep -E 'Position|Geometry' | sed 's/ (screen.*//' | tr '\n' ' '
}

"$make_wav" "$work/short.wav" 0.5 48000 2

# 1. A first run: the defaults; choose others, move and resize, close.
start_program
[[ ! -e "$settings" ]] || fail "a settings file before the first close"
choose_settings 600
xdotool windowsize "$window" 900 700
xdotool windowmove "$window" 150 120
sleep 0.5
before=$(geometry)
close_and_wait 20
[[ -f "$settings" ]] || fail "no settings file after closing"
grep -q '"sampleRate": 192000' "$settings" || fail "rate not kept: $(cat "$settings")"
grep -q '"bitDepth": 24' "$settings" || fail "bits not kept: $(cat "$settings")"
grep -q '"channels": 2' "$settings" || fail "channels not kept: $(cat "$settings")"
[[ "$(ls -A "$config/sondrel")" == "settings.json" ]] || fail "left in the settings folder: $(ls -A "$config/sondrel")"
echo "ok: the settings file is written on closing, nothing else left"

# 2. The next run comes back as it was left.
start_program
after=$(geometry)
[[ "$after" == "$before" ]] || fail "the window came back at '$after', not '$before': $(cat "$settings")"
run_batch 700 "$work/short.wav" 900
[[ -f "$work/short_192000_24_2.wav" ]] || fail "the batch did not use the kept settings: $(ls "$work")"
close_and_wait 20
echo "ok: selectors, size and place came back"

# 3. A batch start keeps the settings: the program killed afterwards loses nothing.
start_program
click_at 150 672
xdotool key Escape
sleep 0.2
xdotool key Down
sleep 0.2
run_batch 700 "$work/short.wav" 900
kill -9 "$pid"
wait "$pid" 2> /dev/null || true
pid=""
grep -q '"sampleRate": 176400' "$settings" || fail "the batch's rate was not kept: $(cat "$settings")"
echo "ok: a batch start wrote the settings"

# 4. Damaged, foreign and truncated files give the defaults and a working
# window, which writes a good file when it closes.
for content in 'not json at all' '{"sampleRate": 192000, "bitD' '[1, 2, 3]' '{"sampleRate": "fast", "windowWidth": 99999999999, "channels": {}}'; do
    printf '%s' "$content" > "$settings"
    start_program
    run_batch 600 "$work/short.wav" 800
    [[ -f "$work/short_44100_16_1.wav" ]] || fail "not the defaults with '$content': $(ls "$work")"
    rm -f "$work/short_44100_16_1.wav"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [[ "$WIDTH" == 800 && "$HEIGHT" == 600 ]] || fail "${WIDTH}x${HEIGHT} with '$content'"
    close_and_wait 20
    grep -q '"sampleRate": 44100' "$settings" || fail "not rewritten after '$content': $(cat "$settings")"
done
echo "ok: damaged and foreign settings files gave the defaults"

# 5. A settings folder that cannot be made is no error: the window works and
# closes as usual.
echo "a file where the folder should be" > "$work/not-a-folder"
start_program "$work/not-a-folder"
run_batch 600 "$work/short.wav" 800
[[ -f "$work/short_44100_16_1.wav" ]] || fail "no batch without a settings folder"
close_and_wait 20
echo "ok: no settings folder, no trouble"
