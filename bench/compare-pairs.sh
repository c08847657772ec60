#!/bin/bash
# Our time on one 10-minute input against ffmpeg's, in pairs run one right
# after the other, with nothing left to write back before each: the median
# of the pairs' ratios holds still where single runs on a busy machine do
# not.
#
#   bench/compare-pairs.sh <build folder> <wav|flac|ogg|mp3|m4a> [pairs] [data folder]
#
# Builds nothing: ConversionBench must already exist in <build folder>/bench,
# and have made its inputs (bench/compare.sh does).

set -euo pipefail

build=${1:?usage: compare-pairs.sh <build folder> <kind> [pairs] [data folder]}
kind=${2:?usage: compare-pairs.sh <build folder> <kind> [pairs] [data folder]}
pairs=${3:-7}
data=${4:-/tmp/sondrel-bench}
bench="$build/bench/ConversionBench"

[ -x "$bench" ] || { echo "no $bench: build the ConversionBench target first" >&2; exit 1; }
[ -f "$data/signal.$kind" ] || { echo "no $data/signal.$kind: run bench/compare.sh first" >&2; exit 1; }

ratios=()
for _ in $(seq "$pairs"); do
    sync
    ours=$("$bench" "$data" "$kind" | awk '$1 == "RESULT" && $3 == "44k1-16-mono" { print $4 }')
    sync
    start=$(date +%s.%N)
    ffmpeg -nostdin -v error -y -i "$data/signal.$kind" -ar 44100 -ac 1 -c:a pcm_s16le "$data/ffmpeg.wav"
    end=$(date +%s.%N)
    rm -f "$data/ffmpeg.wav"
    theirs=$(echo "$end - $start" | bc -l)
    ratios+=("$(echo "$ours / $theirs" | bc -l)")
    printf '%s -> 44k1-16-mono: ours %.3f s, ffmpeg %.3f s\n' "$kind" "$ours" "$theirs"
done

printf '%s\n' "${ratios[@]}" | sort -n | awk -v k="$kind" '{ r[NR] = $1 } END { printf "%s: median ours/ffmpeg %.2f (lowest %.2f, highest %.2f; target <= 0.60)\n", k, r[int((NR + 1) / 2)], r[1], r[NR] }'
