#!/bin/bash
# Five 10-minute 48 kHz/24-bit stereo files (WAV, FLAC, Ogg Vorbis, MP3,
# M4A) converted to 44.1 kHz/16/mono by one run of sondrel-convert, against
# `xargs -P N ffmpeg` on the same files, in pairs, each pair pinned with
# taskset to the same N cores (N = 2, 4, 8 where the machine has them), the
# two taking turns at going first. Prints, per N, the median and range of
# ours/ffmpeg and of ours/floor, the floor being our own CPU time (user +
# system of the run, from bash's `times`) spread over the N cores.
#
#   bench/compare-long-batch.sh <build folder> [pairs] [data folder]
#
# The inputs are made on the first run (sox, then ffmpeg's encoders) and
# reused. In the environment: SONDREL_BENCH_CORES, the core sets as
# "N:list" words (default "2:13-14 4:11-14 8:7-14"); SONDREL_ORDER=list,
# which goes through to sondrel-convert: files started in list order
# instead of the largest first.

set -euo pipefail

build=${1:?usage: compare-long-batch.sh <build folder> [pairs] [data folder]}
pairs=${2:-5}
data=${3:-/tmp/sondrel-long-bench}
convert="$(cd "$build" && pwd)/sondrel-convert"
sets=${SONDREL_BENCH_CORES:-"2:13-14 4:11-14 8:7-14"}

[ -x "$convert" ] || { echo "no $convert: build the sondrel-convert target first" >&2; exit 1; }
for tool in sox ffmpeg taskset xargs; do
    command -v "$tool" > /dev/null || { echo "$tool is missing" >&2; exit 1; }
done

inputs="$data/inputs"
mkdir -p "$inputs"
names=(long-wav.wav long-flac.flac long-ogg.ogg long-mp3.mp3 long-m4a.m4a)

if [ ! -f "$inputs/long-m4a.m4a" ]; then
    # A tone under noise: real music's FLAC ratio, not silence's.
    sox -n -r 48000 -b 24 -c 2 "$inputs/long-wav.wav" synth 600 pinknoise mix sine 440 gain -8
    ffmpeg -nostdin -v error -y -i "$inputs/long-wav.wav" -c:a flac -sample_fmt s32 "$inputs/long-flac.flac"
    ffmpeg -nostdin -v error -y -i "$inputs/long-wav.wav" -c:a libvorbis -q:a 5 "$inputs/long-ogg.ogg"
    ffmpeg -nostdin -v error -y -i "$inputs/long-wav.wav" -c:a libmp3lame -q:a 2 "$inputs/long-mp3.mp3"
    ffmpeg -nostdin -v error -y -i "$inputs/long-wav.wav" -c:a aac -b:a 256k "$inputs/long-m4a.m4a"
fi

out="$data/out"

# Runs a command; prints its wall time and the CPU time (user + system) of
# what it ran, in seconds. The subshell's `times` counts only its children.
timed() {
    (
        rm -rf "$out" && mkdir -p "$out"
        sync
        local start=$EPOCHREALTIME
        "$@" > /dev/null || { echo "failed: $*" >&2; exit 1; }
        local end=$EPOCHREALTIME
        # Into a file: in a pipe, `times` would run in a child of its own.
        times > "$data/times"
        awk -v s="$start" -v e="$end" '
            function sec(t,  m) { m = t; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", t); sub(/s$/, "", t); return m * 60 + t }
            NR == 2 { printf "%.3f %.3f\n", e - s, sec($1) + sec($2) }' "$data/times"
    )
}

run_ours() {
    local cores=$1 n=$2
    (cd "$inputs" && taskset -c "$cores" "$convert" -q -r 44100 -b 16 -c 1 -o "$out" "${names[@]}")
}

run_ffmpeg() {
    local cores=$1 n=$2
    (cd "$inputs" && printf '%s\0' "${names[@]}" \
        | taskset -c "$cores" xargs -0 -P "$n" -I '{}' ffmpeg -nostdin -v error -y -i '{}' -ar 44100 -ac 1 -c:a pcm_s16le "$out/{}.wav")
}

summary() {
    sort -n | awk -v what="$1" '{ r[NR] = $1 } END { printf "  %-14s median %.2f (lowest %.2f, highest %.2f)\n", what, r[int((NR + 1) / 2)], r[1], r[NR] }'
}

online=$(nproc --all)
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

for set in $sets; do
    n=${set%%:*}
    cores=${set#*:}
    highest=$(echo "$cores" | tr ',-' '\n\n' | sort -n | tail -1)
    [ "$highest" -lt "$online" ] || { echo "$n cores ($cores): not on this machine"; continue; }

    ratios=() floors=()
    for pair in $(seq "$pairs"); do
        if [ $((pair % 2)) -eq 1 ]; then
            read -r ours cpu <<< "$(timed run_ours "$cores" "$n")"
            read -r theirs _ <<< "$(timed run_ffmpeg "$cores" "$n")"
        else
            read -r theirs _ <<< "$(timed run_ffmpeg "$cores" "$n")"
            read -r ours cpu <<< "$(timed run_ours "$cores" "$n")"
        fi
        [ -n "$ours" ] && [ -n "$theirs" ] || exit 1
        floor=$(echo "$cpu / $n" | bc -l)
        ratios+=("$(echo "$ours / $theirs" | bc -l)")
        floors+=("$(echo "$ours / $floor" | bc -l)")
        printf '%d cores (%s): ours %.3f s (cpu %.3f s, floor %.3f s), ffmpeg %.3f s\n' "$n" "$cores" "$ours" "$cpu" "$floor" "$theirs"
    done

    echo "$n cores, $pairs pairs:"
    printf '%s\n' "${ratios[@]}" | summary "ours/ffmpeg"
    printf '%s\n' "${floors[@]}" | summary "ours/floor"
done

echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$out"
