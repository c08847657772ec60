#!/usr/bin/env bash
# Builds the test suite with sanitizers in build folders of their own and
# runs it:
#   asan  AddressSanitizer + UndefinedBehaviorSanitizer (clang): every test
#         program, the real-window tests under a private display;
#   tsan  ThreadSanitizer (clang): the worker's, the panel's and the command
#         line's tests.
# Any report fails the run.
#   sanitize.sh [asan|tsan]...      (default: both)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kinds=("$@")
((${#kinds[@]})) || kinds=(asan tsan)

"$here/scripts/setup.sh"
"$here/scripts/ensure-packages.sh" clang-14 libclang-rt-14-dev llvm-14
export CCACHE_SLOPPINESS=time_macros
export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer-14 || true)"

configure()
{
    local dir="$1" flags="$2"
    [[ -f "$dir/build.ninja" ]] && return
    local launcher=()
    command -v ccache > /dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
        -DSONDREL_BUILD_BENCH=OFF "${launcher[@]}"
}

for kind in "${kinds[@]}"; do
    started=$SECONDS
    case "$kind" in
        asan)
            dir="$here/build-asan"
            configure "$dir" "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -fsanitize-ignorelist=$here/scripts/ubsan-ignore.txt"
            nice -n 19 ninja -C "$dir" -j 2
            export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
            export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
            export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
            nice -n 19 "$here/scripts/with-display.sh" ctest --test-dir "$dir" --output-on-failure --parallel 2
            ;;
        tsan)
            dir="$here/build-tsan"
            configure "$dir" "-fsanitize=thread -fno-omit-frame-pointer"
            nice -n 19 ninja -C "$dir" -j 2 engine_tests panel_tests faults_tests cli_tests sondrel-convert
            # JUCE-internal reports that are not races of ours, each with why.
            export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/scripts/tsan.supp"
            nice -n 19 "$dir/tests/engine_tests" --gtest_filter='BatchWorker*:ConversionFailure*:SegmentedDecoding*'
            nice -n 19 "$dir/tests/panel_tests"
            nice -n 19 "$dir/tests/faults_tests"
            nice -n 19 "$dir/tests/cli_tests"
            ;;
        *)
            echo "unknown kind: $kind (asan or tsan)" >&2
            exit 2
            ;;
    esac
    echo "sanitize $kind: passed in $((SECONDS - started)) s"
done
