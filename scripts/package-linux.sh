#!/usr/bin/env bash
# Builds the Debian package (build/sondrel_<version>_amd64.deb), validates
# its desktop entry, AppStream data and the package itself, then installs it
# on this machine, starts the installed program in a window and removes it.
#   package-linux.sh [--no-install-test]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${SONDREL_BUILD_DIR:-$here/build}"

"$here/scripts/setup.sh"
"$here/scripts/ensure-packages.sh" desktop-file-utils appstream lintian dpkg-dev file
export CCACHE_SLOPPINESS=time_macros
cmake --build "$build_dir" --target Sondrel sondrel-convert desktop_icons package_docs

desktop-file-validate "$here/packaging/linux/org.sondrel.Sondrel.desktop"
appstreamcli validate --no-net "$here/packaging/linux/org.sondrel.Sondrel.metainfo.xml"

(cd "$build_dir" && cpack -G DEB)
# Named by CPack from the version the program was built with.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
deb="$build_dir/sondrel_${version}_amd64.deb"
[[ -f "$deb" ]] || { echo "no package at $deb" >&2; exit 1; }
echo "Package: $deb"

# Warnings are shown; an error fails the build.
lintian_output=$(lintian --allow-root "$deb" 2>&1 || true)
echo "$lintian_output"
if grep -q '^E: ' <<< "$lintian_output"; then
    echo "lintian reports errors" >&2
    exit 1
fi

[[ "${1:-}" == "--no-install-test" ]] && exit 0

# Install it for real, start the installed program, then take it away again.
sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get install -y -q "$deb"
status=0
"$here/scripts/with-display.sh" "$here/tests/window/smoke.sh" /usr/bin/sondrel "Sondrel $version" || status=$?
# The installed desktop entry names the window's class.
"$here/scripts/with-display.sh" "$here/tests/window/desktop_integration.sh" /usr/bin/sondrel "Sondrel $version" \
    /usr/share/applications/org.sondrel.Sondrel.desktop || status=$?
# The installed command line converts with no display at all.
(
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=1000:duration=1:sample_rate=48000 "$work/tone.flac"
    env -u DISPLAY /usr/bin/sondrel-convert -r 22050 "$work/tone.flac" > "$work/log"
    grep -qF "$work/tone.flac    =>    $work/tone_22050_16_1.wav" "$work/log"
    [[ -s "$work/tone_22050_16_1.wav" ]]
    dpkg -L sondrel | grep -q "/man1/sondrel-convert.1.gz$"
    echo "ok: the installed sondrel-convert converted a file with no display"
) || status=$?
"${sudo_cmd[@]}" apt-get remove -y -q sondrel
exit "$status"
