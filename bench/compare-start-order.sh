#!/bin/bash
# What starting the most work first gains: four 5-minute Ogg Vorbis files
# and, listed last, the 10-minute FLAC, on 4 pinned cores, converted by
# sondrel-convert in list order (SONDREL_ORDER=list) and in its own order,
# in pairs that take turns at going first, one file per core at a time
# (-j: unpinned, a batch runs one per hardware thread, and with no more
# files than that the order is moot). Prints the median and range of own
# order / list order.
#
#   bench/compare-start-order.sh <build folder> [pairs] [data folder] [cores]
#
# The data folder is compare-long-batch.sh's, whose inputs it needs.

set -euo pipefail

build=${1:?usage: compare-start-order.sh <build folder> [pairs] [data folder] [cores]}
pairs=${2:-7}
data=${3:-/tmp/sondrel-long-bench}
cores=${4:-11-14}
jobs=$(taskset -c "$cores" nproc)
convert="$(cd "$build" && pwd)/sondrel-convert"
long="$data/inputs"

[ -x "$convert" ] || { echo "no $convert: build the sondrel-convert target first" >&2; exit 1; }
[ -f "$long/long-flac.flac" ] || { echo "no $long/long-flac.flac: run bench/compare-long-batch.sh first" >&2; exit 1; }

inputs="$data/order"
mkdir -p "$inputs"
names=(part1.ogg part2.ogg part3.ogg part4.ogg last.flac)

for i in 1 2 3 4; do
    [ -f "$inputs/part$i.ogg" ] || ffmpeg -nostdin -v error -y -ss $((i * 60)) -t 300 -i "$long/long-wav.wav" -c:a libvorbis -q:a 5 "$inputs/part$i.ogg"
done
ln -sf "$long/long-flac.flac" "$inputs/last.flac"

out="$data/out"

# Wall time of one run, in seconds; $1 is SONDREL_ORDER's value.
run() {
    rm -rf "$out" && mkdir -p "$out"
    sync
    local start=$EPOCHREALTIME
    (cd "$inputs" && SONDREL_ORDER=$1 taskset -c "$cores" "$convert" -q -j "$jobs" -r 44100 -b 16 -c 1 -o "$out" "${names[@]}") > /dev/null
    local end=$EPOCHREALTIME
    echo "$end - $start" | bc -l
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
ratios=()
for pair in $(seq "$pairs"); do
    if [ $((pair % 2)) -eq 1 ]; then
        listed=$(run list)
        own=$(run largest)
    else
        own=$(run largest)
        listed=$(run list)
    fi
    ratios+=("$(echo "$own / $listed" | bc -l)")
    printf 'cores %s: list order %.3f s, most work first %.3f s\n' "$cores" "$listed" "$own"
done

printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END { printf "most work first / list order: median %.2f (lowest %.2f, highest %.2f)\n", r[int((NR + 1) / 2)], r[1], r[NR] }'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$out"
