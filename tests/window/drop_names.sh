#!/usr/bin/env bash
# Drops files onto the real window as a file manager does, one of them
# named in Latin-1 (its name no UTF-8 text), and converts them: each output
# is named after its input's very bytes.
#   drop_names.sh <Sondrel> <title> <make_test_wav> <xdnd_drop>
set -euo pipefail

program="$1"
title="$2"
make_wav="$3"
drop="$4"

source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"

"$make_wav" "$work/plain.wav" 0.5 48000 2
mv "$work/plain.wav" "$work/"$'caf\xe9'".wav"
"$make_wav" "$work/"$'\xe4\xb8\x93'".wav" 0.5 48000 2

launch_program SONDREL_TEST_LISTENER="$work"
wait_for_window "$pid"
activate_window "$window"

"$drop" "$window" "file://$work/caf%E9.wav"$'\r\n'"file://$work/%E4%B8%93.wav"$'\r\n' || fail "the window did not take the drop"

# The list has the focus after a click; Tab on to Start.
click_at 400 100
start_from_keyboard

wait_for_file "$work/state.txt" 100 || fail "the dropped files ran no batch"
[[ -f "$work/"$'caf\xe9'"_44100_16_1.wav" ]] || fail "no output under the Latin-1 name: $(cat "$work/state.txt"); $(ls "$work" | od -c | head)"
[[ -f "$work/"$'\xe4\xb8\x93'"_44100_16_1.wav" ]] || fail "no output under the UTF-8 name: $(cat "$work/state.txt")"

close_and_wait 20
echo "ok: dropped files, one named in Latin-1, converted under their own bytes"
