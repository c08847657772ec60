#!/usr/bin/env bash
# Makes the Windows icon from the 256-pixel PNG: 16, 32 and 48 pixels as
# 32-bit images with alpha, and the 256-pixel image stored as PNG, as Windows
# expects. Same inputs and tools give the same bytes (no timestamps).
#
#   scripts/windows-icon.sh resources/icon.png OUTPUT.ico
#
# Needs ImageMagick and icoutils (the Windows build scripts install them).
set -euo pipefail
input="$1"
output="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sizes=(16 32 48)
for size in "${sizes[@]}"; do
    convert "$input" -filter Lanczos -resize "${size}x${size}" \
        -define png:color-type=6 -define png:bit-depth=8 \
        -define png:exclude-chunks=date,time,tIME -strip "PNG32:$work/$size.png"
done

icotool -c -o "$work/icon.ico" \
    "$work/16.png" "$work/32.png" "$work/48.png" \
    -r "$input"
mv "$work/icon.ico" "$output"
