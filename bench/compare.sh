#!/bin/bash
# Times our conversion next to sox (default quality) and ffmpeg (defaults)
# on the same 10-minute inputs (WAV, FLAC, Ogg Vorbis, MP3 V2, M4A AAC), in
# the same run, and prints our wall time as a ratio of theirs.
#
#   bench/compare.sh <build folder> [data folder]
#
# Builds nothing: ConversionBench must already exist in <build folder>/bench.

set -euo pipefail

build=${1:?usage: compare.sh <build folder> [data folder]}
data=${2:-/tmp/sondrel-bench}
bench="$build/bench/ConversionBench"

[ -x "$bench" ] || { echo "no $bench: build the ConversionBench target first" >&2; exit 1; }
command -v sox > /dev/null || { echo "sox is missing" >&2; exit 1; }
command -v ffmpeg > /dev/null || { echo "ffmpeg is missing" >&2; exit 1; }

mkdir -p "$data"
sync
ours=$("$bench" "$data")
echo "$ours" | grep -v '^RESULT'
echo

# Each timed run starts with nothing left to write back from the one before:
# ffmpeg and sox leave their output to the kernel, ours is on the disk when
# it is named.
seconds() {
    local start end
    sync
    start=$(date +%s.%N)
    # A tool that cannot read the input (sox without its MP3 and AAC
    # handlers) has no time to compare with.
    "$@" > /dev/null 2>&1 || { echo "-"; return; }
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

# Ours over theirs, or "-" where they had no time.
ratio() {
    [ "$2" = "-" ] && { echo "-"; return; }
    printf '%.2f' "$(echo "$1 / $2" | bc -l)"
}

printf '%-22s %8s %8s %8s %8s %10s %10s %10s\n' case ours decode sox ffmpeg "ours/sox" "ours/ffm" "ours/dec"

for kind in wav flac ogg mp3 m4a; do
    input="$data/signal.$kind"
    decode=$(echo "$ours" | awk -v k="$kind" '$1 == "RESULT" && $2 == k && $3 == "decode" { print $4 }')

    for target in 44k1-16-mono 22k05-16-stereo; do
        case $target in
            44k1-16-mono) rate=44100 channels=1 ;;
            22k05-16-stereo) rate=22050 channels=2 ;;
        esac

        mine=$(echo "$ours" | awk -v k="$kind" -v t="$target" '$1 == "RESULT" && $2 == k && $3 == t { print $4 }')
        soxTime=$(seconds sox "$input" -b 16 "$data/sox.wav" rate "$rate" channels "$channels")
        ffmpegTime=$(seconds ffmpeg -nostdin -y -i "$input" -ar "$rate" -ac "$channels" -c:a pcm_s16le "$data/ffmpeg.wav")
        rm -f "$data/sox.wav" "$data/ffmpeg.wav"

        [ "$soxTime" = "-" ] || soxTime=$(printf '%.3f' "$soxTime")
        [ "$ffmpegTime" = "-" ] || ffmpegTime=$(printf '%.3f' "$ffmpegTime")
        printf '%-22s %8.3f %8.3f %8s %8s %10s %10s %10s\n' "$kind $target" "$mine" "$decode" "$soxTime" "$ffmpegTime" \
            "$(ratio "$mine" "$soxTime")" "$(ratio "$mine" "$ffmpegTime")" "$(ratio "$mine" "$decode")"
    done
done

echo
echo "target: ours/ffmpeg <= 0.60 in every case"
