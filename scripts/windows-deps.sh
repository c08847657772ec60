#!/usr/bin/env bash
# Builds the codec and image libraries for the Windows build (FFmpeg's among
# them) as static MinGW libraries, from Debian's own source packages (Debian
# ships no MinGW builds of them), into PREFIX. Runs once: a stamp holding this
# script's checksum makes later calls return at once.
#
#   scripts/windows-deps.sh WORK_DIR PREFIX
#
# Sources are fetched with apt-get source through a private apt state in
# WORK_DIR; the system's apt configuration is not touched.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work_dir="$(mkdir -p "$1" && cd "$1" && pwd)"
prefix="$(mkdir -p "$2" && cd "$2" && pwd)"
toolchain="$here/cmake/toolchains/mingw-w64-x86_64.cmake"

stamp="$prefix/.sondrel-deps"
checksum="$(cat "${BASH_SOURCE[0]}" "$toolchain" | sha256sum | cut -d' ' -f1)"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$checksum" ]]; then
    exit 0
fi

jobs="${SONDREL_JOBS:-2}"
nice_cmd=(nice -n 19)

# --- Sources -----------------------------------------------------------------
apt_dir="$work_dir/apt"
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
cat > "$apt_dir/sources.list" << 'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
EOF
apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State=$apt_dir/state"
    -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=root"
)

source_packages=(libogg libvorbis flac libsoxr libpng1.6 libjpeg-turbo libopenmpt ffmpeg)
src_dir="$work_dir/src"
mkdir -p "$src_dir"

need_fetch=0
for package in "${source_packages[@]}"; do
    [[ -f "$src_dir/$package.dir" ]] || need_fetch=1
done
if ((need_fetch)); then
    apt-get "${apt_options[@]}" -q update
    for package in "${source_packages[@]}"; do
        [[ -f "$src_dir/$package.dir" ]] && continue
        fetch_dir="$src_dir/$package"
        rm -rf "$fetch_dir"
        mkdir -p "$fetch_dir"
        (cd "$fetch_dir" && apt-get "${apt_options[@]}" -q source "$package")
        # apt-get source unpacks into NAME-VERSION next to the downloads.
        unpacked="$(find "$fetch_dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
        [[ -n "$unpacked" ]] || { echo "apt-get source $package: nothing unpacked" >&2; exit 1; }
        echo "$unpacked" > "$src_dir/$package.dir"
    done
fi

# --- Builds ------------------------------------------------------------------
build_root="$work_dir/build"
rm -rf "$build_root"
mkdir -p "$build_root"

build_cmake()
{
    local package="$1"
    shift
    local source
    source="$(cat "$src_dir/$package.dir")"
    echo "== $package ($(basename "$source"))"
    "${nice_cmd[@]}" cmake -S "$source" -B "$build_root/$package" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DSONDREL_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF \
        "$@" > "$build_root/$package.configure.log" 2>&1 \
        || { cat "$build_root/$package.configure.log" >&2; exit 1; }
    "${nice_cmd[@]}" cmake --build "$build_root/$package" -j "$jobs" > "$build_root/$package.build.log" 2>&1 \
        || { tail -n 60 "$build_root/$package.build.log" >&2; exit 1; }
    cmake --install "$build_root/$package" > /dev/null
}

build_cmake libogg -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
build_cmake libvorbis -DBUILD_TESTING=OFF
# Its stack protector would need libssp in every link.
build_cmake flac -DWITH_OGG=OFF -DBUILD_PROGRAMS=OFF -DBUILD_CXXLIBS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF
build_cmake libsoxr -DBUILD_TESTS=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF -DBUILD_EXAMPLES=OFF
# soxr's own build writes no pkg-config file for Windows; the main build
# finds every library through one.
cat > "$prefix/lib/pkgconfig/soxr.pc" << EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: soxr
Description: High quality, one-dimensional sample-rate conversion library
Version: 0.1.3
Libs: -L\${libdir} -lsoxr
Libs.private: -lm
Cflags: -I\${includedir}
EOF
build_cmake libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
build_cmake libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF

# JUCE includes jpeglib.h with JPEG_INTERNALS, which pulls in jpegint.h, and
# declares `boolean` inside its own namespace: the Windows jconfig.h must
# define it even after <windows.h> (whose rpcndr.h defines the same type).
jpeg_source="$(cat "$src_dir/libjpeg-turbo.dir")"
cp "$jpeg_source/jpegint.h" "$prefix/include/"
sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1 /* same type as rpcndr.h: a repeated typedef is allowed */|' "$prefix/include/jconfig.h"
grep -q "^typedef unsigned char boolean;" "$prefix/include/jconfig.h" \
    || { echo "jconfig.h: no boolean typedef found" >&2; exit 1; }

# libopenmpt (tracker modules, read through FFmpeg's libopenmpt demuxer):
# the library alone, without any of its optional codecs or players.
openmpt_source="$(cat "$src_dir/libopenmpt.dir")"
echo "== libopenmpt ($(basename "$openmpt_source"))"
mkdir -p "$build_root/libopenmpt"
(
    cd "$build_root/libopenmpt"
    PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" "${nice_cmd[@]}" "$openmpt_source/configure" \
        --host=x86_64-w64-mingw32 \
        CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix \
        CFLAGS=-O2 CXXFLAGS=-O2 \
        --prefix="$prefix" --disable-shared --enable-static \
        --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
        --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
        --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sdl2 \
        --without-sndfile --without-flac
) > "$build_root/libopenmpt.configure.log" 2>&1 \
    || { tail -n 60 "$build_root/libopenmpt.configure.log" >&2; exit 1; }
"${nice_cmd[@]}" make -C "$build_root/libopenmpt" -j "$jobs" > "$build_root/libopenmpt.build.log" 2>&1 \
    || { tail -n 60 "$build_root/libopenmpt.build.log" >&2; exit 1; }
make -C "$build_root/libopenmpt" install > /dev/null

# FFmpeg: only the audio demuxers and decoders the program reads (the sound
# of video files among them, with the parsers their audio streams need, but
# no video decoder), and no protocols at all (it hands FFmpeg its own
# AVIOContext). --disable-autodetect keeps anything found on the build
# machine or in the MinGW sysroot (zlib, iconv, Media Foundation, ...) out of
# the link. Threads stay on, as Win32 threads (no extra library): without
# any, FFmpeg's locks around codec initialisation are no-ops, and the program
# may decode several files at once. libswresample stays: the Opus decoder
# resamples SILK through it. The x86 SIMD assembly would need nasm; the C
# decoders are fast enough for audio. The wav demuxer reads DTS or AC-3 in
# WAV through the spdif demuxer's code. MPEG program streams (and transport
# streams' unknown stream types) learn what a stream holds by probing it
# against the raw demuxers (the last line of demuxers): without the video
# ones, an MPEG video stream probes as MP3 audio.
ffmpeg_demuxers=wav,w64,aiff,caf,au,flac,ogg,mp3,mov,aac,asf,wv,ape,tta,matroska,ac3,eac3
ffmpeg_demuxers+=",avi,mpegts,mpegps,flv,mxf,dv,dsf,iff,amr,amrnb,amrwb,nistsphere,voc,ircam,avr,pvf,sds"
ffmpeg_demuxers+=",g723_1,dfpwm,rm,mpc,mpc8,tak,shorten,dts,dtshd,truehd,mlp,spdif,libopenmpt"
ffmpeg_demuxers+=",mpegvideo,h264,hevc,m4v,loas,mjpeg_2000,dvbsub,dvbtxt"
ffmpeg_decoders="pcm_*,adpcm_*,flac,vorbis,opus,mp1,mp1float,mp2,mp2float,mp3,mp3float"
ffmpeg_decoders+=",aac,aac_fixed,aac_latm,alac,wmav1,wmav2,wmapro,wmalossless,wmavoice"
ffmpeg_decoders+=",wavpack,ape,tta,ac3,ac3_fixed,eac3,amrnb,amrwb,gsm,gsm_ms,truehd,mlp,dca"
ffmpeg_decoders+=",dvaudio,s302m,nellymoser,speex,dsd_lsbf,dsd_msbf,dsd_lsbf_planar,dsd_msbf_planar"
ffmpeg_decoders+=",eightsvx_fib,eightsvx_exp,dfpwm,g723_1,ra_144,ra_288,cook,sipr,atrac3,ralf"
ffmpeg_decoders+=",mpc7,mpc8,tak,shorten"
ffmpeg_parsers=mpegaudio,aac,aac_latm,ac3,flac,vorbis,opus,dca,mlp
ffmpeg_parsers+=",dvaudio,tak,amr,gsm,g723_1,cook,sipr"
ffmpeg_source="$(cat "$src_dir/ffmpeg.dir")"
echo "== ffmpeg ($(basename "$ffmpeg_source"))"
mkdir -p "$build_root/ffmpeg"
(
    cd "$build_root/ffmpeg"
    PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" "${nice_cmd[@]}" "$ffmpeg_source/configure" \
        --prefix="$prefix" \
        --enable-cross-compile --arch=x86_64 --target-os=mingw32 \
        --cross-prefix=x86_64-w64-mingw32- \
        --cc=x86_64-w64-mingw32-gcc-posix --cxx=x86_64-w64-mingw32-g++-posix \
        --pkg-config=pkg-config \
        --enable-static --disable-shared \
        --disable-everything --disable-programs --disable-doc --disable-network \
        --disable-autodetect --disable-hwaccels --disable-devices \
        --disable-swscale --disable-avdevice --disable-avfilter --disable-postproc \
        --disable-protocols --disable-debug --disable-x86asm --enable-w32threads --enable-libopenmpt \
        --enable-demuxer="$ffmpeg_demuxers" \
        --enable-decoder="$ffmpeg_decoders" \
        --enable-parser="$ffmpeg_parsers"
) > "$build_root/ffmpeg.configure.log" 2>&1 \
    || { tail -n 60 "$build_root/ffmpeg.configure.log" >&2; tail -n 40 "$build_root/ffmpeg/ffbuild/config.log" >&2 || true; exit 1; }
"${nice_cmd[@]}" make -C "$build_root/ffmpeg" -j "$jobs" > "$build_root/ffmpeg.build.log" 2>&1 \
    || { tail -n 60 "$build_root/ffmpeg.build.log" >&2; exit 1; }
make -C "$build_root/ffmpeg" install > /dev/null

# RapidJSON (the resource tests) is headers only: Debian's serve as they are,
# but the cross compiler must not search the host's /usr/include.
rm -rf "$prefix/include/rapidjson"
cp -r /usr/include/rapidjson "$prefix/include/"

echo "$checksum" > "$stamp"
echo "Windows libraries installed in $prefix"
