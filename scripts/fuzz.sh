#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, ASan and UBSan, JUCE
# included, and runs each for a bounded time on generated seeds plus the
# corpus kept from earlier runs. Exits non-zero if any target found a crash,
# a hang, a leak or a broken promise; the input that did it is saved as
# build-fuzz/artifacts/<extension>-crash-... (or -timeout-, -leak-, -oom-).
#   fuzz.sh [extension...]        (default: wav aiff flac ogg mp3)
# Environment: SONDREL_FUZZ_SECONDS per target (60), SONDREL_FUZZ_JOBS
# parallel jobs per target (1), SONDREL_FUZZ_DIR build folder (build-fuzz),
# SONDREL_FUZZ_RUNS: instead of a time, this many inputs per target from a
# fixed random seed, so that a run is the same on every machine (CI uses it:
# a check must not fail by the luck of the draw; longer runs explore).
# With several jobs, each job's log is build-fuzz/logs/<extension>/fuzz-<n>.log.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$(realpath -m "${SONDREL_FUZZ_DIR:-$here/build-fuzz}")"
seconds="${SONDREL_FUZZ_SECONDS:-60}"
jobs="${SONDREL_FUZZ_JOBS:-1}"
runs="${SONDREL_FUZZ_RUNS:-}"
extensions=("$@")
((${#extensions[@]})) || extensions=(wav aiff flac ogg mp3)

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
targets=(fuzz_make_seeds)
for extension in "${extensions[@]}"; do
    targets+=("fuzz_convert_$extension")
done
nice -n 19 ninja -C "$build_dir" -j 2 "${targets[@]}"

# Seeds: small valid files, made afresh each time. JUCE writes no MP3, so
# those come from ffmpeg when it is installed, and are left out otherwise.
seeds="$build_dir/seeds"
rm -rf "$seeds"
"$build_dir/fuzz/fuzz_make_seeds" "$seeds"
mkdir -p "$seeds/mp3"
if command -v ffmpeg > /dev/null; then
    mp3_work="$(mktemp -d)"
    for rate_channels_bitrate in 44100:2:128k 22050:1:32k 48000:1:64k; do
        IFS=: read -r rate channels bitrate <<< "$rate_channels_bitrate"
        ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=$rate:duration=0.05" \
            -ac "$channels" -c:a libmp3lame -b:a "$bitrate" "$mp3_work/seed.mp3"
        for choice in 0 1 2; do
            { printf "\\x0$choice"; cat "$mp3_work/seed.mp3"; } > "$seeds/mp3/${rate}_${channels}ch_$choice.mp3"
        done
        rm -f "$mp3_work/seed.mp3"
    done
    rm -rf "$mp3_work"
else
    echo "fuzz: no ffmpeg, so no MP3 seeds"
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
