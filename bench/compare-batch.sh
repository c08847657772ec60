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

source "$(dirname "${BASH_SOURCE[0]}")/sox-peer.sh"

loop=$(best_of 3 "$out" run_sox_loop "$clips" "$out")
pair=$(best_of 3 "$out" run_sox_pair "$clips" "$out")
mine=$(echo "$ours" | awk '$1 == "RESULT" && $2 == "clips" { print $3 }')

printf '%-26s %8.3f s\n' "sox, one per file" "$loop"
printf '%-26s %8.3f s\n' "sox, two at a time" "$pair"
printf '%-26s %8.3f s\n' "ours" "$mine"
printf 'ours / sox loop:  %.2f\n' "$(echo "$mine / $loop" | bc -l)"
printf 'ours / sox pairs: %.2f\n' "$(echo "$mine / $pair" | bc -l)"
