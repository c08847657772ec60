#!/usr/bin/env bash
# The real program's last words on a batch and its keys: the all-done text
# after a batch that did all (started with Ctrl+Return), what needs
# attention after one with a failure (started with F5) and after a Stop
# (Escape); Ctrl+O and Ctrl+Shift+O open the Add dialogs; the arrow keys in
# the output folder box never open its dialog; and a quit asked during a
# batch that ends before the answer quits as asked.
#   closing_and_keys.sh <Sondrel> <title> <make_test_wav>
set -euo pipefail

program="$1"
title="$2"
make_wav="$3"

source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"
require_tools zenity xdotool wmctrl

state="$work/state.txt"
settings="$config/sondrel/settings.json"

# An open dialog is the program's child.
cleanup_more()
{
    [[ -n "$pid" ]] && pkill -9 -P "$pid" 2> /dev/null || true
}

# Each start is a first run unless settings were written for it; arguments
# go before the program (taskset).
start_program()
{
    rm -f "$state"
    launch_program SONDREL_TEST_LISTENER="$work" "$@"
    wait_for_window "$pid"
    activate_window "$window"
}

type_inputs()
{
    click_at 400 100
    for path in "$@"; do
        xdotool type --delay 2 "$path"
        xdotool key Return
    done
}

# 192000 Hz and 24 bits, so that long files take a while (see end_to_end.sh).
choose_slow_settings()
{
    click_at 150 572
    xdotool key Escape Up Up Up Up Up Up
    click_at 370 572
    xdotool key Escape Down
    sleep 0.2
}

# The log's last paragraph: its closing words.
closing_words()
{
    awk '/^$/ { text = ""; next } { text = (text == "" ? $0 : text "\n" $0) } END { print text }' "$state"
}

status_row()
{
    head -n 1 "$state"
}

dialog_titled()
{
    local child
    for child in $(pgrep -P "$pid" -x zenity || true); do
        xdotool search --onlyvisible --pid "$child" --name "^$1\$" 2> /dev/null | head -n 1 || true
    done
}

# Waits for a dialog titled $1, then cancels it and waits until it is gone.
expect_dialog()
{
    local dialog=""
    for _ in $(seq 100); do
        dialog=$(dialog_titled "$1")
        [[ -n "$dialog" ]] && break
        sleep 0.1
    done
    [[ -n "$dialog" ]] || fail "no dialog titled '$1'"
    activate_window "$dialog" 0.2
    xdotool key Escape
    for _ in $(seq 50); do
        [[ -z "$(pgrep -P "$pid" -x zenity || true)" ]] && return 0
        sleep 0.1
    done
    fail "the dialog '$1' is still running"
}

"$make_wav" "$work/first.wav" 1 48000 2
"$make_wav" "$work/long.wav" 600 48000 2
long_inputs=()
for i in $(seq 10); do
    ln "$work/long.wav" "$work/long$i.wav"
    long_inputs+=("$work/long$i.wav")
done

# 1. Everything written: the all-done text closes the log.
start_program
type_inputs "$work/first.wav"
xdotool key ctrl+Return
wait_for_file "$state" 100 || fail "Ctrl+Return did not run a batch to its end"
[[ "$(status_row)" == "all done" ]] || fail "status after all was done: '$(status_row)'"
[[ "$(closing_words)" == $'all done!\nYou can check then output files and close this application.' ]] || fail "closing words: '$(closing_words)'"
close_and_wait 20
echo "ok: Ctrl+Return started a batch; all done, and the log says so"

# 2. A failure: the log closes with what needs attention, never "all done!".
rm -f "$work/first_44100_16_1.wav"
start_program
type_inputs "$work/missing.wav" "$work/first.wav"
xdotool key F5
wait_for_file "$state" 100 || fail "F5 did not run a batch to its end"
[[ "$(status_row)" == "done: 1 written, 1 not converted" ]] || fail "status after a failure: '$(status_row)'"
[[ "$(closing_words)" == "1 file was not converted; see the log." ]] || fail "closing words after a failure: '$(closing_words)'"
! grep -q "all done!" "$state" || fail "'all done!' after a failure: $(cat "$state")"
close_and_wait 20
echo "ok: F5 started a batch; its failure is what the log closes with"

# 3. Escape stops the batch; the log says how far it got. On one core the
#    ten long files take seconds, and Escape comes at once.
start_program taskset -c 0
type_inputs "${long_inputs[@]}"
choose_slow_settings
# From the list, which a batch disables: Escape must still be heard.
click_at 400 100
xdotool key ctrl+Return
sleep 0.3
xdotool key Escape
wait_for_file "$state" 100 || fail "the batch did not end after Escape"
[[ "$(status_row)" == "stopped" ]] || fail "status after Escape: '$(status_row)'"
[[ "$(closing_words)" =~ ^Stopped:\ [0-9]+\ of\ 10\ files\ converted\.$ ]] || fail "closing words after a Stop: '$(closing_words)'"
! grep -q "all done!" "$state" || fail "'all done!' after a Stop"
close_and_wait 20
rm -f "$work"/long*_192000_24_1.wav
echo "ok: Escape stopped the batch; the log says how many were converted"

# 4. Ctrl+O adds files, Ctrl+Shift+O a folder, each through its dialog.
start_program
click_at 400 100
xdotool key ctrl+o
expect_dialog "Add audio files"
activate_window "$window" 0.2
xdotool key ctrl+shift+o
expect_dialog "Add a folder of audio files"
close_and_wait 20
echo "ok: Ctrl+O and Ctrl+Shift+O opened the Add dialogs"

# 5. The arrow keys step between the output folder box's places and never
#    onto "Choose a folder...", whose dialog would open by itself.
mkdir -p "$work/out" "$config/sondrel"
printf '{"outputNextToInput": 1, "outputFolder": "%s"}\n' "$work/out" > "$settings"
start_program
click_at 400 100
for _ in 1 2 3 4 5; do
    xdotool key Tab
    sleep 0.05
done
xdotool key Down
sleep 0.2
xdotool key Down
sleep 0.2
xdotool key Down
sleep 1
[[ -z "$(pgrep -P "$pid" -x zenity || true)" ]] || fail "the arrow keys opened the output folder dialog"
close_and_wait 20
grep -Eq '"outputNextToInput": *0' "$settings" || fail "Down did not choose the folder: $(cat "$settings")"
grep -Fq "\"outputFolder\": \"$work/out\"" "$settings" || fail "the folder was not kept: $(cat "$settings")"
echo "ok: the arrow keys chose the folder and opened no dialog"

# 6. Closing during a batch asks; left unanswered while the batch ends, the
#    question goes and the program quits, as asked, with every output whole.
rm -rf "$config"
start_program taskset -c 0
type_inputs "${long_inputs[@]:0:2}"
choose_slow_settings
xdotool key ctrl+Return
sleep 0.2
close_window "$window"
question=""
for _ in $(seq 50); do
    question=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Stop the conversion and quit\?$' 2> /dev/null | head -n 1 || true)
    [[ -n "$question" ]] && break
    sleep 0.1
done
[[ -n "$question" ]] || fail "no question when closing during a batch"
wait_gone 600 || fail "still running 60 s after the batch the question was about"
wait "$pid" || fail "exit code $?"
pid=""
for i in 1 2; do
    [[ -f "$work/long${i}_192000_24_1.wav" ]] || fail "no output for long$i.wav"
done
[[ -z "$(find "$work" -name '.*' -type f -o -name '*.part' -type f)" ]] || fail "temporary files left"
echo "ok: the batch ended while the question showed; the program quit as asked"
