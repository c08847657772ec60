#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, ASan and UBSan, JUCE and
# our code included (FFmpeg is Debian's), and runs each for a bounded time on
# seeds made by ffmpeg plus the corpus kept from earlier runs. Exits non-zero
# if any target found a crash, a hang, a leak or a broken promise; the input
# that did it is saved as build-fuzz/artifacts/<family>-crash-... (or
# -timeout-, -leak-, -oom-).
#   fuzz.sh [family...]   (default: riff flac ogg mpeg mp4 asf matroska lossless rules)
# "rules" is our own container readers from memory (fuzz/ContainerRulesFuzzer.cpp),
# on the seeds of riff and ogg.
# Environment: SONDREL_FUZZ_SECONDS per target (60), SONDREL_FUZZ_JOBS
# parallel jobs per target (1), SONDREL_FUZZ_DIR build folder (build-fuzz),
# SONDREL_FUZZ_MAX_LEN the longest input in bytes (400000: the long seeds'
# size, where a stream has room for many frames and tags of hundreds of KB),
# SONDREL_FUZZ_RUNS: instead of a time, this many inputs per target from a
# fixed random seed, so that a run is the same on every machine (CI uses it:
# a check must not fail by the luck of the draw; longer runs explore).
# With several jobs, each job's log is build-fuzz/logs/<family>/fuzz-<n>.log.
# SONDREL_FUZZ_PREPARE_ONLY=1 builds the targets and makes the seeds, and
# runs nothing (scripts/fuzz-scale.sh runs them then).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$(realpath -m "${SONDREL_FUZZ_DIR:-$here/build-fuzz}")"
seconds="${SONDREL_FUZZ_SECONDS:-60}"
jobs="${SONDREL_FUZZ_JOBS:-1}"
runs="${SONDREL_FUZZ_RUNS:-}"
max_len="${SONDREL_FUZZ_MAX_LEN:-400000}"
extensions=("$@")
((${#extensions[@]})) || extensions=(riff flac ogg mpeg mp4 asf matroska lossless rules)

# The project's own packages, then clang and its sanitizer runtimes.
"$here/scripts/setup.sh"
"$here/scripts/ensure-packages.sh" clang-14 libclang-rt-14-dev llvm-14

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -fsanitize-ignorelist=$here/scripts/ubsan-ignore.txt"
if [[ ! -f "$build_dir/build.ninja" ]]; then
    launcher=()
    command -v ccache > /dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link $sanitizers" \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitizers" \
        -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
        -DSONDREL_BUILD_TESTS=OFF -DSONDREL_BUILD_BENCH=OFF -DSONDREL_BUILD_FUZZ=ON \
        "${launcher[@]}"
fi

export CCACHE_SLOPPINESS=time_macros
targets=()
for extension in "${extensions[@]}"; do
    targets+=("fuzz_convert_$extension")
done
nice -n 19 ninja -C "$build_dir" -j 2 "${targets[@]}"

# Seeds: valid files of each family's extensions, made afresh each time by
# ffmpeg, each preceded by the four bytes the targets read first (the rate's
# place in the parameter list, the bits, channels, pieces and path choice,
# the extension's place in the family's list, the name's length) and the
# name. Each seed comes in three settings: 44100 Hz 16 bits mono from a
# folder; 192000 Hz 24 bits stereo named on the command line, in pieces too;
# 8000 Hz 8 bits stereo from a folder, in pieces too.
export LC_ALL=C
settings_choices=("6 1" "0 23" "11 9")
header() # rate place, choice, extension place, name
{
    printf "\\x$(printf %02x "$1")\\x$(printf %02x "$2")\\x$(printf %02x "$3")\\x$(printf %02x "${#4}")"
    printf '%s' "$4"
}
seed() # family, extension index, seed name, file[, input name]
{
    [[ -d "$seeds/$1" && -s "$4" ]] || return 0
    local index=0 choice
    for choice in "${settings_choices[@]}"; do
        { header $choice "$2" "${5:-}"; cat "$4"; } > "$seeds/$1/$3_$index"
        index=$((index + 1))
    done
}
tone() # output, codec, rate, channels, extra options...
{
    local out=$1 codec=$2 rate=$3 channels=$4
    shift 4
    ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=$rate:duration=0.05" \
        -ac "$channels" -c:a "$codec" "$@" "$out" 2> /dev/null
}
noise() # output, codec, seconds, channels, extra options...
{
    local out=$1 codec=$2 seconds=$3 channels=$4
    shift 4
    ffmpeg -nostdin -v error -y -f lavfi -i "anoisesrc=sample_rate=44100:amplitude=0.5:seed=1:duration=$seconds" \
        -ac "$channels" -c:a "$codec" "$@" "$out" 2> /dev/null
}
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
declare -A family_extensions=(
    [riff]="wav aiff caf au w64" [flac]="flac" [ogg]="ogg opus" [mpeg]="mp3 mp2 aac ac3"
    [mp4]="m4a mp4" [asf]="wma" [matroska]="mka webm" [lossless]="wv ape tta" [rules]="")
declare -A seed_codecs=(
    [wav]="pcm_s16le" [aiff]="pcm_s24be" [caf]="pcm_s16le" [au]="pcm_mulaw" [w64]="pcm_f32le"
    [flac]="flac" [ogg]="libvorbis" [opus]="libopus" [mp3]="libmp3lame" [mp2]="mp2" [aac]="aac"
    [ac3]="ac3" [m4a]="aac" [mp4]="alac" [wma]="wmav2" [mka]="flac" [webm]="libopus" [wv]="wavpack"
    [tta]="tta")
seeds="$build_dir/seeds"
rm -rf "$seeds"
seed_work="$(mktemp -d)"
for family in "${extensions[@]}"; do
    mkdir -p "$seeds/$family"
    index=0
    for extension in ${family_extensions[$family]}; do
        codec="${seed_codecs[$extension]:-}"
        # Nothing writes Monkey's Audio: that one starts from mutations.
        if [[ -n "$codec" ]]; then
            for rate_channels in 44100:2 48000:1 22050:1; do
                IFS=: read -r rate channels <<< "$rate_channels"
                # Some codecs take only some rates: those seeds are left out.
                [[ $codec == libopus ]] && rate=48000
                tone "$seed_work/seed.$extension" "$codec" "$rate" "$channels" || continue
                seed "$family" "$index" "${extension}_${rate}_${channels}ch" "$seed_work/seed.$extension"
            done
        fi
        index=$((index + 1))
    done
done

# Shapes other tools write, which the length rules must take: links of an
# Ogg chain, WAV sizes left open, bytes after the last frame.
for codec in libvorbis libopus flac; do
    tone "$seed_work/a.ogg" "$codec" 48000 2 && tone "$seed_work/b.ogg" "$codec" 48000 2 \
        && cat "$seed_work/a.ogg" "$seed_work/b.ogg" > "$seed_work/chain.ogg" && seed ogg 0 "chain_$codec" "$seed_work/chain.ogg"
done
if tone "$seed_work/open.wav" pcm_s16le 44100 2 -f wav -fflags +bitexact -flags:a +bitexact; then
    cp "$seed_work/open.wav" "$seed_work/piped.wav"
    printf '\xff\xff\xff\xff' | dd of="$seed_work/piped.wav" bs=1 seek=4 conv=notrunc status=none
    printf '\xff\xff\xff\xff' | dd of="$seed_work/piped.wav" bs=1 seek=40 conv=notrunc status=none
    seed riff 0 open_sizes "$seed_work/piped.wav"
    printf '\x00\x00\x00\x00' | dd of="$seed_work/open.wav" bs=1 seek=40 conv=notrunc status=none
    seed riff 0 zero_data_size "$seed_work/open.wav"
fi
tail_tag="TAG$(printf '%0125d' 0)"
for family_extension in flac:flac:0 mpeg:mp3:0; do
    IFS=: read -r family extension index <<< "$family_extension"
    tone "$seed_work/t.$extension" "${seed_codecs[$extension]}" 44100 2 || continue
    { cat "$seed_work/t.$extension"; printf '%s' "$tail_tag"; } > "$seed_work/tag.$extension"
    seed "$family" "$index" "id3v1_$extension" "$seed_work/tag.$extension"
    { cat "$seed_work/t.$extension"; head -c 512 /dev/zero; } > "$seed_work/zeros.$extension"
    seed "$family" "$index" "zeros_$extension" "$seed_work/zeros.$extension"
done

# Hostile shapes. Rates no converter was made for, declared by a WAV whose
# header is otherwise sound (ffmpeg's bit-exact header: the rate at byte
# 24, the byte rate at 28).
if tone "$seed_work/mono.wav" pcm_s16le 8000 1 -f wav -fflags +bitexact -flags:a +bitexact \
    && tone "$seed_work/few.wav" pcm_s16le 8000 1 -t 0.002 -f wav -fflags +bitexact -flags:a +bitexact; then
    # 16 frames, so that even 1 Hz is over in seconds at 192 kHz.
    for rate in 1 2 8; do
        cp "$seed_work/few.wav" "$seed_work/rate.wav"
        { le32 "$rate"; le32 $((rate * 2)); } | dd of="$seed_work/rate.wav" bs=1 seek=24 conv=notrunc status=none
        seed riff 0 "rate_${rate}hz" "$seed_work/rate.wav"
    done
    # 1 Hz at 192 kHz with 12,000 frames: past 2^31 output frames a block
    # sizes overflow; at the other rates it would only take long.
    if ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=1.5" -c:a pcm_s16le \
        -f wav -fflags +bitexact -flags:a +bitexact "$seed_work/many.wav" 2> /dev/null; then
        { le32 1; le32 2; } | dd of="$seed_work/many.wav" bs=1 seek=24 conv=notrunc status=none
        [[ -d "$seeds/riff" ]] && { header 0 1 0 ""; cat "$seed_work/many.wav"; } > "$seeds/riff/rate_1hz_12000_frames"
    fi
    # A LIST/INFO title that claims 2 GB with 16 bytes there, and one of
    # 300 KB that is all there.
    info_wav() # output, declared title size, title bytes
    {
        local title_file=$3 actual
        actual=$(stat -c %s "$title_file")
        {
            printf RIFF; le32 $((4 + 24 + 20 + actual + (actual & 1) + 8 + $(stat -c %s "$seed_work/mono.wav") - 44)); printf WAVE
            head -c 36 "$seed_work/mono.wav" | tail -c 24
            printf LIST; le32 $((12 + $2)); printf INFO; printf INAM; le32 "$2"
            cat "$title_file"
            ((actual & 1)) && printf '\0'
            tail -c +37 "$seed_work/mono.wav"
        } > "$1"
    }
    head -c 16 /dev/zero | tr '\0' 'a' > "$seed_work/short.title"
    info_wav "$seed_work/huge_claim.wav" $((0x7ffffff0)) "$seed_work/short.title"
    seed riff 0 info_title_claimed_2g "$seed_work/huge_claim.wav"
    head -c 300000 /dev/zero | tr '\0' 'a' > "$seed_work/long.title"
    info_wav "$seed_work/huge_title.wav" 300000 "$seed_work/long.title"
    seed riff 0 info_title_300k "$seed_work/huge_title.wav"
fi

# Long enough for several pieces and for the fuzzer to reach deep into a
# stream: a FLAC (noise: its frames are mostly residual) and an MP3 of a few
# hundred KB, and the FLAC damaged inside frames, past its metadata, where
# the residual is.
if noise "$seed_work/long.flac" flac 2.5 2; then
    seed flac 0 long_noise "$seed_work/long.flac"
    size=$(stat -c %s "$seed_work/long.flac")
    for at in 3 5 8; do
        cp "$seed_work/long.flac" "$seed_work/damaged.flac"
        printf '\xa5\x5a\xff\x00' | dd of="$seed_work/damaged.flac" bs=1 seek=$((size * at / 10)) conv=notrunc status=none
        seed flac 0 "damaged_residual_$at" "$seed_work/damaged.flac"
    done
fi
noise "$seed_work/long.mp3" libmp3lame 15 2 -b:a 160k && seed mpeg 0 long_noise "$seed_work/long.mp3"

# Names the program must carry as bytes: a newline, control characters,
# Latin-1 (not UTF-8), UTF-8, a leading dash, a long name, through both
# paths in (choices 1 and 13: from a folder, on the command line).
if [[ -d "$seeds/riff" ]] && tone "$seed_work/named.wav" pcm_s16le 22050 1; then
    long_name="$(head -c 240 /dev/zero | tr '\0' 'n')"
    index=0
    for name in $'two\nlines' $'bell\a esc\e[2J del\x7f' $'caf\xe9 d\xe9j\xe0 \xa0' $'\xc3\xa9t\xc3\xa9' '-o' "$long_name"; do
        for choice in 1 13; do
            { header 6 "$choice" 0 "$name"; cat "$seed_work/named.wav"; } > "$seeds/riff/name_${index}_$choice"
        done
        index=$((index + 1))
    done
fi
rm -rf "$seed_work"

# Inputs that once broke something (fuzz/regressions/<family>/, minimised),
# so that every pass tries them again.
for family in "${extensions[@]}"; do
    if [[ -d "$here/fuzz/regressions/$family" ]]; then
        cp "$here/fuzz/regressions/$family"/* "$seeds/$family/"
    fi
done
if [[ -d "$seeds/rules" ]]; then
    for family in riff ogg; do
        [[ -d "$seeds/$family" ]] && cp "$seeds/$family"/* "$seeds/rules/" 2> /dev/null || true
    done
fi

[[ ${SONDREL_FUZZ_PREPARE_ONLY:-} == 1 ]] && exit 0

# Halt on the first report, leaks included; symbolised stacks.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0:symbolize=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer-14 || true)"

failed=()
for extension in "${extensions[@]}"; do
    corpus="$build_dir/corpus/$extension"
    artifacts="$build_dir/artifacts"
    mkdir -p "$corpus" "$artifacts"
    options=(-rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -max_len="$max_len"
        -dict="$here/fuzz/formats.dict" -artifact_prefix="$artifacts/$extension-")
    if [[ -n "$runs" ]]; then
        echo "== fuzz_convert_$extension: $runs inputs from seed 1, corpus $(find "$corpus" -type f | wc -l) files"
        # The time still caps it: a capped run is a prefix of the full one.
        options+=(-runs="$runs" -seed=1 -max_total_time="$seconds")
    else
        echo "== fuzz_convert_$extension: $seconds s, corpus $(find "$corpus" -type f | wc -l) files"
        options+=(-max_total_time="$seconds")
    fi
    if ((jobs > 1)); then
        # Parallel jobs write fuzz-<n>.log into the working folder: one per target.
        options+=(-jobs="$jobs" -workers="$jobs")
        logs="$build_dir/logs/$extension"
        rm -rf "$logs"
        mkdir -p "$logs"
    else
        logs="$PWD"
    fi
    if ! (cd "$logs" && nice -n 19 "$build_dir/fuzz/fuzz_convert_$extension" "${options[@]}" "$corpus" "$seeds/$extension"); then
        failed+=("$extension")
    fi
done

if ((${#failed[@]})); then
    echo "fuzz: findings for: ${failed[*]} (see $build_dir/artifacts)" >&2
    exit 1
fi
echo "fuzz: no findings in ${#extensions[@]} targets"
