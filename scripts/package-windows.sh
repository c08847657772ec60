#!/usr/bin/env bash
# Builds the Windows installer build-windows/Sondrel-<version>-setup.exe with
# Debian's NSIS, then checks it under Wine: a silent install into Program
# Files with its Start-menu shortcut, sondrel-convert.exe on PATH with its
# version record, "Open with" for audio files and folders, the installed
# program starting in a window, and a silent uninstall that leaves nothing
# behind.
#   package-windows.sh [--no-install-test]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${SONDREL_WINDOWS_BUILD_DIR:-$here/build-windows}"

"$here/scripts/build-windows.sh" Sondrel sondrel-convert
"$here/scripts/ensure-packages.sh" nsis

# The version the program was built with: project() in CMakeLists.txt.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[[ -n "$version" ]] || { echo "no project version in $build_dir/CMakeCache.txt" >&2; exit 1; }
installer="$build_dir/Sondrel-$version-setup.exe"

# The notices of the libraries built into the program, from the very source
# packages they were built from: their licences ask for them to travel with
# the binaries.
notices="$build_dir/THIRD-PARTY-NOTICES.txt"
{
    echo "Sondrel for Windows contains the following libraries, built from"
    echo "Debian's source packages. Their licences follow."
    for entry in ffmpeg:LICENSE.md ffmpeg:COPYING.LGPLv2.1 libsoxr:LICENCE libsoxr:COPYING.LGPL \
        libopenmpt:LICENSE flac:COPYING.Xiph libogg:COPYING libvorbis:COPYING \
        libpng1.6:LICENSE libjpeg-turbo:LICENSE.md libjpeg-turbo:README.ijg; do
        package="${entry%%:*}"
        file="$(cat "$build_dir/deps/src/$package.dir")/${entry#*:}"
        [[ -f "$file" ]] || { echo "no licence file $file" >&2; exit 1; }
        printf '\n\n==== %s: %s ====\n\n' "$package" "${entry#*:}"
        cat "$file"
    done
} > "$notices"

makensis -V2 -NOCD \
    "-DVERSION=$version" \
    "-DEXE=$build_dir/Sondrel.exe" \
    "-DCONSOLE_EXE=$build_dir/sondrel-convert.exe" \
    "-DICON=$build_dir/app/Sondrel.ico" \
    "-DLICENSE=$here/LICENSE" \
    "-DNOTICES=$notices" \
    "-DOUTFILE=$installer" \
    "$here/packaging/windows/Sondrel.nsi"
echo "Installer: $installer"

[[ "${1:-}" == "--no-install-test" ]] && exit 0

# A prefix of its own, so the test starts from a machine without Sondrel.
export WINEPREFIX="$build_dir/wineprefix-installer"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"

# The system's PATH as the registry holds it.
system_path()
{
    "$here/scripts/wine-run.sh" "$WINEPREFIX" reg query 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' /v Path | tr -d '\r' | sed -n 's/.*REG_[A-Z_]*SZ *//p'
}
export -f system_path

check_install()
{
    set -euo pipefail
    local wine_run="$here/scripts/wine-run.sh"
    local program_files="$WINEPREFIX/drive_c/Program Files/Sondrel"
    local shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Sondrel.lnk"
    trap 'wineserver -k 2> /dev/null || true' EXIT

    "$wine_run" "$WINEPREFIX" "$installer" /S
    wineserver -w
    [[ -f "$program_files/Sondrel.exe" ]] || { echo "FAIL: not installed in Program Files" >&2; exit 1; }
    [[ -f "$program_files/Uninstall.exe" ]] || { echo "FAIL: no uninstaller" >&2; exit 1; }
    local console="$program_files/bin/sondrel-convert.exe"
    [[ -f "$console" ]] || { echo "FAIL: no bin/sondrel-convert.exe" >&2; exit 1; }
    "$wine_run" "$WINEPREFIX" "$console" --version | grep -q "sondrel-convert $version" \
        || { echo "FAIL: the installed sondrel-convert.exe does not run" >&2; exit 1; }
    # Found by name through PATH, from a console started afresh.
    "$wine_run" "$WINEPREFIX" cmd /c sondrel-convert --version | grep -q "sondrel-convert $version" \
        || { echo "FAIL: sondrel-convert is not on PATH: $(system_path)" >&2; exit 1; }
    # Its version record, as Explorer's properties show it.
    "$here/tests/windows/console_resources.sh" "$console" "$version"
    echo "ok: sondrel-convert.exe on PATH, with its version record"

    # "Open with": the program's own command, offered for audio files and
    # for folders.
    local command='"C:\Program Files\Sondrel\Sondrel.exe" "%1"'
    for key in 'HKLM\Software\Classes\Applications\Sondrel.exe\shell\open\command' \
        'HKLM\Software\Classes\Sondrel.AudioFile\shell\open\command' \
        'HKLM\Software\Classes\Directory\shell\Sondrel\command'; do
        "$wine_run" "$WINEPREFIX" reg query "$key" /ve | grep -qF "$command" \
            || { echo "FAIL: $key is not $command" >&2; exit 1; }
    done
    for extension in flac mp3 wav ogg m4a; do
        "$wine_run" "$WINEPREFIX" reg query "HKLM\\Software\\Classes\\.$extension\\OpenWithProgids" /v Sondrel.AudioFile > /dev/null \
            || { echo "FAIL: .$extension does not offer Sondrel" >&2; exit 1; }
    done
    echo "ok: Open with for audio files and folders"
    [[ -f "$shortcut" ]] || { echo "FAIL: no Start-menu shortcut" >&2; exit 1; }
    "$wine_run" "$WINEPREFIX" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sondrel' /v DisplayVersion | grep -q "$version" \
        || { echo "FAIL: not registered for uninstalling" >&2; exit 1; }
    echo "ok: installed silently, with shortcut and uninstall entry"

    "$here/tests/windows/smoke.sh" "$build_dir/screenshots-installed" "$program_files/Sondrel.exe" \
        "Sondrel $version" "$wine_run" "$WINEPREFIX"
    echo "ok: the installed program starts"

    "$wine_run" "$WINEPREFIX" "$program_files/Uninstall.exe" /S
    wineserver -w
    # The uninstaller finishes from a copy of itself; give it a moment.
    for _ in $(seq 50); do
        [[ -e "$program_files" || -e "$shortcut" ]] || break
        sleep 0.2
    done
    [[ ! -e "$program_files" ]] || { echo "FAIL: left behind: $(ls -A "$program_files")" >&2; exit 1; }
    [[ ! -e "$shortcut" ]] || { echo "FAIL: shortcut left behind" >&2; exit 1; }
    [[ "$(system_path)" != *'Sondrel\bin'* ]] || { echo "FAIL: PATH still holds Sondrel\bin: $(system_path)" >&2; exit 1; }
    for key in 'HKLM\Software\Classes\Applications\Sondrel.exe' 'HKLM\Software\Classes\Sondrel.AudioFile' \
        'HKLM\Software\Classes\Directory\shell\Sondrel'; do
        ! "$wine_run" "$WINEPREFIX" reg query "$key" > /dev/null 2>&1 || { echo "FAIL: $key left behind" >&2; exit 1; }
    done
    ! "$wine_run" "$WINEPREFIX" reg query 'HKLM\Software\Classes\.flac\OpenWithProgids' /v Sondrel.AudioFile > /dev/null 2>&1 \
        || { echo "FAIL: .flac still offers Sondrel" >&2; exit 1; }
    echo "ok: uninstalled silently, nothing left"
}
export -f check_install
export here build_dir installer version

"$here/scripts/with-display.sh" bash -c check_install
