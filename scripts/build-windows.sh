#!/usr/bin/env bash
# Cross-builds Sondrel.exe for 64-bit Windows with Debian's mingw-w64:
# installs the Debian packages that are missing, builds the codec and image
# libraries once (scripts/windows-deps.sh), then the program, incrementally.
# Extra arguments are ninja targets (default: everything).
#
# The program lands in build-windows/Sondrel.exe (or $SONDREL_WINDOWS_BUILD_DIR).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${SONDREL_WINDOWS_BUILD_DIR:-$here/build-windows}"
jobs="${SONDREL_JOBS:-2}"

packages=(
    cmake ninja-build pkg-config ccache dpkg-dev debian-archive-keyring
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools libz-mingw-w64-dev
    juce-modules-source googletest rapidjson-dev libcli11-dev
    icoutils imagemagick
    # for the tests, run under Wine (which draws Chinese with the host's fonts)
    ffmpeg sox libsox-fmt-all speex musepack-tools locales wine wine64 fonts-wqy-microhei
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav
    xvfb xauth openbox xdotool wmctrl x11-utils
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

prefix="$build_dir/deps/prefix"
SONDREL_JOBS="$jobs" "$here/scripts/windows-deps.sh" "$build_dir/deps" "$prefix"

launcher=()
if command -v ccache > /dev/null; then
    # juce_core uses __DATE__; without this every rebuild would miss the cache.
    export CCACHE_SLOPPINESS=time_macros
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

if [[ ! -f "$build_dir/build.ninja" ]]; then
    cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchains/mingw-w64-x86_64.cmake" \
        -DSONDREL_WINDOWS_PREFIX="$prefix" \
        -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
        -DSONDREL_BUILD_BENCH=OFF \
        "-DCMAKE_CROSSCOMPILING_EMULATOR=$here/scripts/wine-run.sh;$build_dir/wineprefix" \
        "${launcher[@]}"
fi

nice -n 19 cmake --build "$build_dir" -j "$jobs" ${1+--target "$@"}
echo "Windows program: $build_dir/Sondrel.exe"
