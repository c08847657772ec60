#!/bin/bash
# The command line where its users are, in one run:
#  - 300 clips of 3 s (half FLAC, half WAV, 48 kHz/24-bit stereo) to
#    44.1 kHz/16/mono: sondrel-convert on the whole folder (several files at
#    once, as the window converts them), each run paired with one sox per
#    file in a loop and with two at a time (xargs -P2) right after it; the
#    median and the range of the ratios over the pairs;
#  - 100,000 and 1,000,000 missing paths on standard input: the time and
#    the peak memory (GNU time's maximum resident set);
#  - 1 GB on standard input without a separator: the same.
#
#   bench/compare-console.sh <build folder> [pairs] [data folder]
set -euo pipefail

build=${1:?usage: compare-console.sh <build folder> [pairs] [data folder]}
pairs=${2:-7}
data=${3:-/tmp/sondrel-console-bench}
convert="$build/sondrel-convert"

[ -x "$convert" ] || { echo "no $convert: build the sondrel-convert target first" >&2; exit 1; }
for tool in sox ffmpeg bc /usr/bin/time; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (sudo apt-get install sox ffmpeg bc time)" >&2; exit 1; }
done

clips="$data/clips"
if [ ! -f "$clips/clip299.wav" ]; then
    mkdir -p "$clips"
    for i in $(seq 0 299); do
        ext=$([ $((i % 2)) = 0 ] && echo flac || echo wav)
        ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=$((200 + i)):duration=3:sample_rate=48000" \
            -ac 2 -c:a "$([ "$ext" = flac ] && echo flac || echo pcm_s24le)" -sample_fmt s32 "$clips/clip$i.$ext"
    done
fi

out="$data/out"
source "$(dirname "${BASH_SOURCE[0]}")/sox-peer.sh"

# SONDREL_JOBS=N sets the files converted at once (default: one per core).
run_ours() { "$convert" ${SONDREL_JOBS:+-j "$SONDREL_JOBS"} -o "$out" "$clips" > /dev/null; }

ours_times=() loop_ratios=() pair_ratios=()
for _ in $(seq "$pairs"); do
    rm -rf "$out" && mkdir -p "$out" && sync
    ours=$(seconds_of run_ours)
    rm -rf "$out" && mkdir -p "$out" && sync
    loop=$(seconds_of run_sox_loop "$clips" "$out")
    rm -rf "$out" && mkdir -p "$out" && sync
    pair=$(seconds_of run_sox_pair "$clips" "$out")
    printf 'sondrel-convert %.3f s, sox loop %.3f s, sox pairs %.3f s\n' "$ours" "$loop" "$pair"
    ours_times+=("$ours")
    loop_ratios+=("$(echo "$ours / $loop" | bc -l)")
    pair_ratios+=("$(echo "$ours / $pair" | bc -l)")
done
rm -rf "$out"

summarise "sondrel-convert, seconds" "${ours_times[@]}"
summarise "ours / sox loop (target <= 0.15)" "${loop_ratios[@]}"
summarise "ours / sox pairs (target <= 0.20)" "${pair_ratios[@]}"

# Paths that name nothing: the cost of reading and reporting alone.
for count in 100000 1000000; do
    list="$data/missing-$count.txt"
    [ -f "$list" ] || seq -f "$data/nowhere/missing-%.0f.flac" 1 "$count" > "$list"
    stats=$( { /usr/bin/time -f "%e %M" "$convert" - < "$list" > "$data/missing.log"; } 2>&1 | tail -n 1 || true)
    lines=$(wc -l < "$data/missing.log")
    printf '%-32s %8.3f s, %6.1f MB peak, %d lines\n' "$count missing paths on stdin" "${stats% *}" "$(echo "${stats#* } / 1024" | bc -l)" "$lines"
done

# A gigabyte with no separator (a NUL-separated list read without -0): the
# entry is refused once it outgrows any path, and the rest passed over in
# flat memory.
stats=$( { head -c 1000000000 /dev/zero | tr '\0' a | /usr/bin/time -f "%e %M" "$convert" - > "$data/long.log"; } 2>&1 | tail -n 1 || true)
printf '%-32s %8.3f s, %6.1f MB peak, %d lines\n' "1 GB without a separator" "${stats% *}" "$(echo "${stats#* } / 1024" | bc -l)" "$(wc -l < "$data/long.log")"
