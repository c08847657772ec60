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
# SONDREL_FUZZ_RUNS: instead of a time, this many inputs per target from a
# fixed random seed, so that a run is the same on every machine (CI uses it:
# a check must not fail by the luck of the draw; longer runs explore).
# With several jobs, each job's log is build-fuzz/logs/<family>/fuzz-<n>.log.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$(realpath -m "${SONDREL_FUZZ_DIR:-$here/build-fuzz}")"
seconds="${SONDREL_FUZZ_SECONDS:-60}"
jobs="${SONDREL_FUZZ_JOBS:-1}"
runs="${SONDREL_FUZZ_RUNS:-}"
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

# Seeds: small valid files of each family's extensions, made afresh each time
# by ffmpeg, each preceded by the two bytes the targets read first (the
# settings, then the extension's place in the family's list).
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
                ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=$rate:duration=0.05" \
                    -ac "$channels" -c:a "$codec" "$seed_work/seed.$extension" 2> /dev/null || continue
                for choice in 0 1 2; do
                    { printf "\\x0$choice\\x0$index"; cat "$seed_work/seed.$extension"; } \
                        > "$seeds/$family/${extension}_${rate}_${channels}ch_$choice"
                done
            done
        fi
        index=$((index + 1))
    done
done

# Shapes other tools write, which the length rules must take: links of an
# Ogg chain, WAV sizes left open, bytes after the last frame.
seed() # family, extension index, name, file
{
    [[ -d "$seeds/$1" && -s "$4" ]] || return 0
    for choice in 0 1 2; do
        { printf "\\x0$choice\\x0$2"; cat "$4"; } > "$seeds/$1/$3_$choice"
    done
}
tone() # output, codec, rate, channels, extra options...
{
    local out=$1 codec=$2 rate=$3 channels=$4
    shift 4
    ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=$rate:duration=0.05" \
        -ac "$channels" -c:a "$codec" "$@" "$out" 2> /dev/null
}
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
rm -rf "$seed_work"
if [[ -d "$seeds/rules" ]]; then
    for family in riff ogg; do
        [[ -d "$seeds/$family" ]] && cp "$seeds/$family"/* "$seeds/rules/" 2> /dev/null || true
    done
fi

# Halt on the first report, leaks included; symbolised stacks.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0:symbolize=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer-14 || true)"

failed=()
for extension in "${extensions[@]}"; do
    corpus="$build_dir/corpus/$extension"
    artifacts="$build_dir/artifacts"
    mkdir -p "$corpus" "$artifacts"
    options=(-rss_limit_mb=2048 -timeout=10 -print_final_stats=1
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
