#!/bin/bash
# Five 10-minute 48 kHz/24-bit stereo files (WAV, FLAC, Ogg Vorbis, MP3,
# M4A) converted to 44.1 kHz/16/mono by one batch, as the window runs it
# (several files at once), against ffmpeg converting them one after
# another, in pairs with nothing left to write back before each: the median
# of the pairs' ratios.
#
#   bench/compare-long-batch.sh <build folder> [pairs] [data folder]
#
# The inputs are ConversionBench's (bench/compare.sh makes them).
# SONDREL_PIECES=off in the environment turns decoding in pieces off.

set -euo pipefail

build=${1:?usage: compare-long-batch.sh <build folder> [pairs] [data folder]}
pairs=${2:-5}
data=${3:-/tmp/sondrel-bench}
bench="$build/bench/BatchBench"
kinds=(wav flac ogg mp3 m4a)

[ -x "$bench" ] || { echo "no $bench: build the BatchBench target first" >&2; exit 1; }
# Names of their own, or all five would name the same output.
inputs=()
mkdir -p "$data/long"
for kind in "${kinds[@]}"; do
    [ -f "$data/signal.$kind" ] || { echo "no $data/signal.$kind: run bench/compare.sh first" >&2; exit 1; }
    ln -sf "$data/signal.$kind" "$data/long/signal-$kind.$kind"
    inputs+=("$data/long/signal-$kind.$kind")
done

ratios=()
for _ in $(seq "$pairs"); do
    sync
    ours=$("$bench" long "${inputs[@]}" | awk '$1 == "RESULT" && $2 == "long" { print $3 }')
    sync
    start=$(date +%s.%N)
    for input in "${inputs[@]}"; do
        ffmpeg -nostdin -v error -y -i "$input" -ar 44100 -ac 1 -c:a pcm_s16le "$data/ffmpeg.wav"
        rm -f "$data/ffmpeg.wav"
    done
    end=$(date +%s.%N)
    theirs=$(echo "$end - $start" | bc -l)
    ratios+=("$(echo "$ours / $theirs" | bc -l)")
    printf 'five files: ours %.3f s, ffmpeg %.3f s\n' "$ours" "$theirs"
done

printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END { printf "five files: median ours/ffmpeg %.2f (lowest %.2f, highest %.2f; target <= 0.60)\n", r[int((NR + 1) / 2)], r[1], r[NR] }'
