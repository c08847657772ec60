#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and configures
# the build folder. Quick when everything is there: apt is only called for
# packages that are missing.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${SONDREL_BUILD_DIR:-$here/build}"

packages=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libfreetype-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    libsoxr-dev libfontconfig-dev rapidjson-dev libcli11-dev
    libavformat-dev libavcodec-dev libavutil-dev
    ffmpeg
    libgtest-dev libgmock-dev
    fonts-wqy-microhei
    xvfb xauth openbox xdotool wmctrl x11-utils
    zenity xclip
    # Writers other than ffmpeg, for test inputs as users have them.
    sox libsox-fmt-all speex musepack-tools sndfile-programs lame flac
    # A tag library, to read back the tags and cover of an output.
    python3-mutagen
    # mkfs.vfat, for the tests that write to a real FAT32 image where root
    # may mount one (they are skipped elsewhere).
    dosfstools
    # The README's recipe for several machines, run by the command line's tests.
    parallel
    # Its test on three hosts: each a network namespace with an sshd of its
    # own (the server itself is installed by CI alone: on a workstation the
    # package would start a system sshd); jq reads the journals as the README
    # does.
    openssh-client iproute2 jq
)

"$here/scripts/ensure-packages.sh" "${packages[@]}"

launcher=()
if command -v ccache > /dev/null; then
    # juce_core uses __DATE__; without this every rebuild would miss the cache.
    export CCACHE_SLOPPINESS=time_macros
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

if [[ ! -f "$build_dir/build.ninja" ]]; then
    cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
fi
