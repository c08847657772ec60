#!/usr/bin/env bash
# Drives the Add buttons' dialogs (the real zenity) from the real window:
# the title and a filter that takes every mix of case (Mixed.Wav), a second
# click that brings the open dialog forward instead of starting another,
# the audio files of a folder chosen at once without our own output among
# them, the next dialog starting in their folder, a cancel that adds
# nothing, the folder dialog adding a folder's audio files, and no defunct
# process left behind at any point.
#   add_dialog.sh <Sondrel> <title>
set -euo pipefail

program="$1"
title="$2"
dialog_title="Add audio files"
folder_dialog_title="Add a folder of audio files"

source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"
require_tools zenity xclip

music="$work/my music"
album="$work/an album"

# An open dialog is the program's child.
cleanup_more()
{
    [[ -n "$pid" ]] && pkill -9 -P "$pid" 2> /dev/null || true
}

mkdir -p "$music" "$album/disc 2"
for name in a.wav B.WAV Mixed.Wav notes.txt a_44100_16_1.wav; do
    echo x > "$music/$name"
done
for name in take10.flac take2.Wav notes.txt "disc 2/Voice.Mp3"; do
    echo x > "$album/$name"
done

click_add()
{
    activate_window "$window" 0.2
    click_at 76 237
}

click_add_folder()
{
    activate_window "$window" 0.2
    click_at 204 237
}

dialogs()
{
    pgrep -P "$pid" -x zenity || true
}

no_defunct_children()
{
    local states
    states=$(ps --ppid "$pid" -o stat= || true)
    [[ "$states" != *Z* ]] || fail "defunct child process: $(ps --ppid "$pid" -o pid=,stat=,comm=)"
}

# Waits for the one dialog process and its window, titled $1 (the files
# dialog's title by default); sets dialog_pid and dialog_window.
wait_for_dialog()
{
    local wanted="${1:-$dialog_title}"
    dialog_pid=""
    dialog_window=""
    for _ in $(seq 100); do
        dialog_pid=$(dialogs | head -n 1)
        if [[ -n "$dialog_pid" ]]; then
            dialog_window=$(xdotool search --onlyvisible --pid "$dialog_pid" --name "^${wanted}\$" 2> /dev/null | head -n 1) || true
            [[ -n "$dialog_window" ]] && return 0
        fi
        sleep 0.1
    done
    fail "no dialog window titled '$wanted'"
}

dialog_gone_within()
{
    for _ in $(seq "$1"); do
        [[ -z "$(dialogs)" ]] && return 0
        sleep 0.1
    done
    return 1
}

wait_dialog_gone()
{
    dialog_gone_within 50 || fail "the dialog is still running"
}

# In the open files dialog, goes to folder $1 and takes all it shows. A
# loaded machine may list the folder after the keys arrive, leaving nothing
# selected and the dialog open: then again, with longer to list it.
choose_all_in()
{
    local wait
    for wait in 1 2 4; do
        activate_window "$dialog_window"
        xdotool key ctrl+l
        sleep 0.3
        xdotool type --delay 5 "$1"
        xdotool key Return
        sleep "$wait"
        xdotool key ctrl+a
        sleep 0.3
        xdotool key Return
        dialog_gone_within 50 && return 0
    done
    fail "the dialog is still running"
}

# The input box's lines, read back through the clipboard.
input_lines()
{
    activate_window "$window" 0
    click_at 400 100
    xdotool key --window "$window" ctrl+a ctrl+c
    sleep 0.3
    xclip -o -selection clipboard 2> /dev/null | sort
}

# A first run: the first dialog starts in no folder remembered from another.
# shellcheck disable=SC2119 # no settings of its own to give
launch_program
wait_for_window "$pid"

# 1. Add opens one dialog, with the translated title, several files and
#    each extension in brackets of both cases in its filter.
click_add
wait_for_dialog
first_pid="$dialog_pid"
mapfile -d '' arguments < "/proc/$dialog_pid/cmdline"
printf '%s\n' "${arguments[@]}" | grep -qx -- "--multiple" || fail "no --multiple: ${arguments[*]}"
filter=$(printf '%s\n' "${arguments[@]}" | grep -- "^--file-filter=") || fail "no filter"
[[ "$filter" == *" *.[wW][aA][vV] "* && "$filter" == *" *.[fF][lL][aA][cC] "* && "$filter" == *" *.[mM][pP]3 "* ]] || fail "filter is '$filter'"
echo "ok: one dialog, titled '$dialog_title', with a case-blind filter"

# 2. A second click while it is open brings it forward; no second dialog.
# The window manager may still be acting on the main window's own focus
# request from the click when ours arrives: a second try, as a user would.
brought_forward()
{
    for _ in $(seq 50); do
        [[ "$(xdotool getactivewindow 2> /dev/null)" == "$dialog_window" ]] && return 0
        sleep 0.1
    done
    return 1
}
click_add
brought_forward || { click_add && brought_forward; } || fail "the open dialog was not brought forward"
[[ "$(dialogs)" == "$first_pid" ]] || fail "dialog processes: $(dialogs | tr '\n' ' ')"
echo "ok: a second click brought the open dialog forward"

# 3. The folder's audio files chosen at once: the filter shows Mixed.Wav
#    and leaves the text file out, so selecting all takes the four WAV
#    files, and the one that is our own output is not added.
choose_all_in "$music/"
no_defunct_children
expected=$(printf '%s\n' "$music/B.WAV" "$music/Mixed.Wav" "$music/a.wav" | sort)
got=$(input_lines)
[[ "$got" == "$expected" ]] || fail "input box holds '$got', not '$expected'"
echo "ok: three files added at once, Mixed.Wav among them, our output left out"

# 4. The next dialog starts in their folder; cancelling it adds nothing.
click_add
wait_for_dialog
mapfile -d '' arguments < "/proc/$dialog_pid/cmdline"
printf '%s\n' "${arguments[@]}" | grep -qxF -- "--filename=$music/" || fail "not started in '$music/': ${arguments[*]}"
activate_window "$dialog_window"
xdotool key Escape
wait_dialog_gone
no_defunct_children
got=$(input_lines)
[[ "$got" == "$expected" ]] || fail "after a cancel the input box holds '$got'"
echo "ok: the next dialog started in the last folder; cancel added nothing"

# 5. Add a folder: zenity's folder dialog, in the same last folder; the
#    folder typed in adds its audio files as its drop does.
click_add_folder
wait_for_dialog "$folder_dialog_title"
mapfile -d '' arguments < "/proc/$dialog_pid/cmdline"
printf '%s\n' "${arguments[@]}" | grep -qx -- "--directory" || fail "no --directory: ${arguments[*]}"
printf '%s\n' "${arguments[@]}" | grep -qxF -- "--filename=$music/" || fail "not started in '$music/': ${arguments[*]}"
activate_window "$dialog_window"
xdotool key ctrl+l
sleep 0.3
xdotool type --delay 5 "$album"
# The location bar completes a lone sub-folder's name inline, selected.
sleep 0.8
xdotool key Delete
sleep 0.3
xdotool key Return
wait_dialog_gone
no_defunct_children
expected=$(printf '%s\n' "$music/B.WAV" "$music/Mixed.Wav" "$music/a.wav" "$album/disc 2/Voice.Mp3" "$album/take10.flac" "$album/take2.Wav" | sort)
got=$(input_lines)
[[ "$got" == "$expected" ]] || fail "after the folder dialog the input box holds '$got', not '$expected'"
echo "ok: the folder dialog added the folder's audio files"

close_and_wait 30
echo "ok: closed"
