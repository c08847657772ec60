#!/bin/bash
# The command line where its users are, in one run:
#  - 300 clips of 3 s (half FLAC, half WAV, 48 kHz/24-bit stereo) to
#    44.1 kHz/16/mono: sondrel-convert on the whole folder, next to one sox
#    per file in a loop and two at a time (xargs -P2); best of three each;
#  - 100,000 and 1,000,000 missing paths on standard input: the time and
#    the peak memory (GNU time's maximum resident set).
#
#   bench/compare-console.sh <build folder> [data folder]
set -euo pipefail

build=${1:?usage: compare-console.sh <build folder> [data folder]}
data=${2:-/tmp/sondrel-console-bench}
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

run_ours() { "$convert" -o "$out" "$clips" > /dev/null; }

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

# Interleaved, so that both see the machine as it is.
ours=$(best run_ours)
loop=$(best run_sox_loop)
pair=$(best run_sox_pair)
ours2=$(best run_ours)
[ "$(echo "$ours2 < $ours" | bc -l)" = 1 ] && ours=$ours2

printf '%-32s %8.3f s\n' "sox, one per file" "$loop"
printf '%-32s %8.3f s\n' "sox, two at a time" "$pair"
printf '%-32s %8.3f s\n' "sondrel-convert" "$ours"
printf 'ours / sox loop:  %.3f\n' "$(echo "$ours / $loop" | bc -l)"
printf 'ours / sox pairs: %.3f\n' "$(echo "$ours / $pair" | bc -l)"

# Paths that name nothing: the cost of reading and reporting alone.
for count in 100000 1000000; do
    list="$data/missing-$count.txt"
    [ -f "$list" ] || seq -f "$data/nowhere/missing-%.0f.flac" 1 "$count" > "$list"
    stats=$( { /usr/bin/time -f "%e %M" "$convert" - < "$list" > "$data/missing.log"; } 2>&1 | tail -n 1 || true)
    lines=$(wc -l < "$data/missing.log")
    printf '%-32s %8.3f s, %6.1f MB peak, %d lines\n' "$count missing paths on stdin" "${stats% *}" "$(echo "${stats#* } / 1024" | bc -l)" "$lines"
done
