#!/bin/bash
# Peak memory (GNU time's maximum resident set) of sondrel-convert, one file
# in flight, for inputs made to exhaust it, with an ordinary file to compare:
#  - 1 GiB on standard input without a single separator;
#  - a WAV whose LIST/INFO comment is 400 MB;
#  - a FLAC with a 16 MB VORBIS_COMMENT and a 16 MB PICTURE, the most a
#    block holds;
#  - an M4A with 200 MB of lyrics and cover in its item list;
#  - an MP3 whose ID3v2 tag holds a 200 MB picture;
#  - WAVs that declare 1 Hz (15,000 frames) and 8 Hz (20,000 frames),
#    converted to 192 kHz;
#  - a 10-minute FLAC (44.1 kHz stereo), converted to 48 kHz/24/stereo.
# The target is 64 MB or less for each; the first row, no file at all, is
# what the program takes before any. The window's clipboard rows are
# added by bench/memory-clipboard.sh where it exists (see desktop_rows).
#
#   bench/memory-hostile.sh <build folder> [data folder]
set -euo pipefail

build=${1:?usage: memory-hostile.sh <build folder> [data folder]}
data=${2:-/tmp/sondrel-memory-bench}
convert="$build/sondrel-convert"
here="$(dirname "${BASH_SOURCE[0]}")"
target_kb=$((64 * 1024))

[ -x "$convert" ] || { echo "no $convert: build the sondrel-convert target first" >&2; exit 1; }
for tool in ffmpeg bc /usr/bin/time python3; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (sudo apt-get install ffmpeg bc time python3)" >&2; exit 1; }
done

mkdir -p "$data"
out="$data/out"

# Little-endian 16 and 32-bit numbers, as bytes.
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }

# A 16-bit mono PCM WAV: rate, frames of silence, and bytes of an ICMT
# comment in a LIST/INFO chunk before the data (0: none).
make_wav() {
    local file=$1 rate=$2 frames=$3 comment=$4
    local data_bytes=$((frames * 2)) list_bytes=0
    [ "$comment" -gt 0 ] && list_bytes=$((8 + 4 + 8 + comment + (comment & 1)))
    {
        printf RIFF; le32 $((4 + 24 + list_bytes + 8 + data_bytes))
        printf 'WAVEfmt '; le32 16; le16 1; le16 1; le32 "$rate"; le32 $((rate * 2)); le16 2; le16 16
        if [ "$comment" -gt 0 ]; then
            printf LIST; le32 $((list_bytes - 8)); printf 'INFOICMT'; le32 "$comment"
            head -c "$comment" /dev/zero | tr '\0' c
            [ $((comment & 1)) = 0 ] || printf '\0'
        fi
        printf data; le32 "$data_bytes"
        head -c "$data_bytes" /dev/zero
    } > "$file"
}

# Big-endian 24-bit, for FLAC block sizes.
be24() { printf "\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $(($1 & 255)))"; }

# The FLAC at $2 with a VORBIS_COMMENT (a title and a comment of $3 bytes)
# and a PICTURE of $3 bytes after its STREAMINFO, which must come first.
make_flac_tags() {
    local file=$1 plain=$2 bytes=$3
    local comment=$((4 + 4 + 4 + 4 + 13 + 4 + 8 + bytes))
    {
        head -c 4 "$plain"
        # STREAMINFO, no longer the last block.
        printf '\x00'; head -c 42 "$plain" | tail -c +6
        printf '\x04'; be24 "$comment"; le32 4; printf test; le32 2; le32 13; printf TITLE=Harbour
        le32 $((8 + bytes)); printf COMMENT=; head -c "$bytes" /dev/zero | tr '\0' c
        printf '\x86'; be24 "$bytes"; head -c "$bytes" /dev/zero
        tail -c +43 "$plain"
    } > "$file"
}

# The M4A at $2 with lyrics and a cover of $3 bytes each added to its
# moov/udta/meta/ilst (ffmpeg writes the moov after the sound, so the
# sound's offsets still hold).
make_m4a_tags() {
    python3 - "$@" << 'PY'
import struct, sys
file, plain, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = bytearray(open(plain, 'rb').read())
parents, start, end = [], 0, len(data)
for kind in (b'moov', b'udta', b'meta', b'ilst'):
    while data[start + 4:start + 8] != kind:
        start += struct.unpack('>I', data[start:start + 4])[0]
    parents.append(start)
    end = start + struct.unpack('>I', data[start:start + 4])[0]
    start += 12 if kind == b'meta' else 8
def item(kind, value, type):
    atom = struct.pack('>I', 16 + len(value)) + b'data' + struct.pack('>II', type, 0) + value
    return struct.pack('>I', 8 + len(atom)) + kind + atom
items = item(b'\xa9lyr', b'l' * n, 1) + item(b'covr', b'\xd8' * n, 13)
for at in parents:
    data[at:at + 4] = struct.pack('>I', struct.unpack('>I', data[at:at + 4])[0] + len(items))
data[end:end] = items
open(file, 'wb').write(data)
PY
}

# A 28-bit ID3v2 size, 7 bits a byte.
syncsafe() { printf "\\x$(printf %02x $((($1 >> 21) & 127)))\\x$(printf %02x $((($1 >> 14) & 127)))\\x$(printf %02x $((($1 >> 7) & 127)))\\x$(printf %02x $(($1 & 127)))"; }

# The MP3 at $2 behind an ID3v2.4 tag of one picture frame of $3 bytes.
make_mp3_tag() {
    local file=$1 plain=$2 bytes=$3
    local frame=$((1 + 11 + 2 + bytes))
    {
        printf 'ID3\x04\x00\x00'; syncsafe $((10 + frame))
        printf APIC; syncsafe "$frame"; printf '\x00\x00'
        printf '\x00image/jpeg\x00\x03\x00'; head -c "$bytes" /dev/zero
        cat "$plain"
    } > "$file"
}

[ -f "$data/info-400mb.wav" ] || make_wav "$data/info-400mb.wav" 44100 441000 $((400 * 1000 * 1000))
[ -f "$data/rate-1hz.wav" ] || make_wav "$data/rate-1hz.wav" 1 15000 0
[ -f "$data/rate-8hz.wav" ] || make_wav "$data/rate-8hz.wav" 8 20000 0
[ -f "$data/ten-minutes.flac" ] || ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=440:duration=600:sample_rate=44100" \
    -ac 2 -c:a flac "$data/ten-minutes.flac"

[ -f "$data/tags-16mb.flac" ] || make_flac_tags "$data/tags-16mb.flac" "$data/ten-minutes.flac" $((16 * 1000 * 1000))

[ -f "$data/plain.m4a" ] || ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=440:duration=10:sample_rate=44100" \
    -c:a aac -metadata title=Harbour "$data/plain.m4a"
[ -f "$data/tags-200mb.m4a" ] || make_m4a_tags "$data/tags-200mb.m4a" "$data/plain.m4a" $((100 * 1000 * 1000))
[ -f "$data/plain.mp3" ] || ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=440:duration=10:sample_rate=44100" \
    -c:a libmp3lame -id3v2_version 0 "$data/plain.mp3"
[ -f "$data/tag-200mb.mp3" ] || make_mp3_tag "$data/tag-200mb.mp3" "$data/plain.mp3" $((200 * 1000 * 1000))

over=0

# report NAME STATUS: one row from the peak in $data/peak.
report() {
    local peak
    peak=$(tail -n 1 "$data/peak")
    [ "$peak" -le "$target_kb" ] || over=1
    printf '%-36s %7.1f MB peak  %-4s exit %d: %s\n' "$1" "$(echo "$peak / 1024" | bc -l)" \
        "$([ "$peak" -le "$target_kb" ] && echo ok || echo OVER)" "$2" "$(head -n 1 "$data/log" | cut -c 1-90)"
}

# measure NAME COMMAND...: the command's peak memory and exit status (1, a
# file not converted, is an answer too).
measure() {
    local name=$1 status=0
    shift
    rm -rf "$out" && mkdir -p "$out"
    /usr/bin/time -f %M -o "$data/peak" "$@" > "$data/log" 2>&1 || status=$?
    report "$name" "$status"
}

# The same for a pipeline: the peak of sondrel-convert alone.
measure_stdin() {
    local status=0
    rm -rf "$out" && mkdir -p "$out"
    { head -c 1G /dev/zero | tr '\0' a | /usr/bin/time -f %M -o "$data/peak" "$convert" -o "$out" -; } > "$data/log" 2>&1 || status=$?
    report "1 GiB on stdin, no separator" "$status"
}

# The slot for the window's rows (a 512 MiB clipboard, a clipboard that
# drips): bench/memory-clipboard.sh, sourced where it exists, defines
# desktop_rows with `measure` rows of its own.
desktop_rows() { echo "clipboard rows: bench/memory-clipboard.sh not here, not measured"; }
[ -f "$here/memory-clipboard.sh" ] && source "$here/memory-clipboard.sh"

# What the program takes with no file in flight, for the rows below.
measure "no file in flight (a missing one)" "$convert" -o "$out" "$data/missing.wav"
measure_stdin
measure "LIST/INFO comment of 400 MB" "$convert" -r 48000 -o "$out" "$data/info-400mb.wav"
measure "FLAC comment and picture of 16 MB" "$convert" -r 48000 -o "$out" "$data/tags-16mb.flac"
measure "M4A lyrics and cover of 200 MB" "$convert" -r 48000 -o "$out" "$data/tags-200mb.m4a"
measure "MP3 ID3v2 picture of 200 MB" "$convert" -r 48000 -o "$out" "$data/tag-200mb.mp3"
measure "1 Hz WAV to 192 kHz" "$convert" -r 192000 -b 24 -c 2 -o "$out" "$data/rate-1hz.wav"
measure "8 Hz WAV to 192 kHz" "$convert" -r 192000 -b 24 -c 2 -o "$out" "$data/rate-8hz.wav"
measure "10-minute FLAC (for comparison)" "$convert" -r 48000 -b 24 -c 2 -o "$out" "$data/ten-minutes.flac"
desktop_rows

rm -rf "$out" "$data/peak" "$data/log"
exit "$over"
