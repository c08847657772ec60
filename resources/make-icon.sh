#!/bin/sh
# Draws the application icon: a rounded tile with one sine period turning into
# stepped PCM samples. Rewrites icon.png next to this script. The PNG carries
# no timestamps, so the same ImageMagick gives the same bytes.
# Needs ImageMagick (apt-get install imagemagick); the build does not run it.
set -eu
here="$(dirname "$0")"
mvg="$(mktemp)"
trap 'rm -f "$mvg"' EXIT
awk 'BEGIN {
    print "fill #2b6f9e roundrectangle 8,8 247,247 40,40"
    print "fill #5bc4fd roundrectangle 20,20 235,235 30,30"
    print "fill none stroke #ffffff stroke-width 10 stroke-linecap round"
    px = 36; py = 128
    for (x = 40; x <= 128; x += 4) {
        y = int(128 - 60 * sin((x - 36) / 92 * 6.2832))
        printf "line %d,%d %d,%d\n", px, py, x, y
        px = x; py = y
    }
    print "stroke none fill #ffffff"
    print "rectangle 140,150 156,200"
    print "rectangle 164,110 180,200"
    print "rectangle 188,74 204,200"
    print "rectangle 212,96 220,200"
}' > "$mvg"
convert -size 256x256 xc:none -draw "$(cat "$mvg")" \
    -define png:color-type=6 -define png:bit-depth=8 \
    -define png:exclude-chunks=date,time,tIME \
    -strip "PNG32:$here/icon.png"
