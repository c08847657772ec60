#!/bin/bash
# Times a batch of 300 short clips (half FLAC, half WAV, 48 kHz/24-bit
# stereo) to 44.1 kHz/16/mono: ours (BatchBench) next to one sox per file,
# in a loop and two at a time (xargs -P2), in the same run.
#
#   bench/compare-batch.sh <build folder> [data folder]

set -euo pipefail

build=${1:?usage: compare-batch.sh <build folder> [data folder]}
data=${2:-/tmp/sondrel-batch-bench}
bench="$build/bench/BatchBench"

[ -x "$bench" ] || { echo "no $bench: build the BatchBench target first" >&2; exit 1; }
command -v sox > /dev/null || { echo "sox is missing" >&2; exit 1; }

mkdir -p "$data"
ours=$("$bench" "$data")
echo "$ours" | grep -v '^RESULT'
echo

clips="$data/clips"
out="$data/sox-out"

run_sox_loop() {
    for f in "$clips"/clip*.flac "$clips"/clip*.wav; do
        sox "$f" -b 16 "$out/$(basename "${f%.*}").wav" rate 44100 channels 1
    done
}

run_sox_pair() {
    ls "$clips"/clip*.flac "$clips"/clip*.wav \
        | xargs -P2 -I{} sh -c 'f="$1"; b=$(basename "${f%.*}"); sox "$f" -b 16 "$2/$b.wav" rate 44100 channels 1' _ {} "$out"
}

best() {
    local fn=$1 bestTime=
    for _ in 1 2 3; do
        rm -rf "$out"
        mkdir -p "$out"
        local start end t
        start=$(date +%s.%N)
        "$fn"
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc -l)
        if [ -z "$bestTime" ] || [ "$(echo "$t < $bestTime" | bc -l)" = 1 ]; then bestTime=$t; fi
    done
    rm -rf "$out"
    echo "$bestTime"
}

loop=$(best run_sox_loop)
pair=$(best run_sox_pair)
mine=$(echo "$ours" | awk '$1 == "RESULT" && $2 == "clips" { print $3 }')

printf '%-26s %8.3f s\n' "sox, one per file" "$loop"
printf '%-26s %8.3f s\n' "sox, two at a time" "$pair"
printf '%-26s %8.3f s\n' "ours" "$mine"
printf 'ours / sox loop:  %.2f\n' "$(echo "$mine / $loop" | bc -l)"
printf 'ours / sox pairs: %.2f\n' "$(echo "$mine / $pair" | bc -l)"
