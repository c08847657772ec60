#!/usr/bin/env bash
# Builds the Windows program and its tests (scripts/build-windows.sh) and
# runs every test under Wine, in a private Wine prefix inside the build
# folder, on a private Xvfb display with a window manager. Extra arguments
# go to ctest (for example -R windows_smoke).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${SONDREL_WINDOWS_BUILD_DIR:-$here/build-windows}"
"$here/scripts/build-windows.sh"

export WINEPREFIX="$build_dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Ends this prefix's Wine processes (wineserver, explorer) on the way out;
# they would outlive the display otherwise.
stop_wine()
{
    wineserver -k 2> /dev/null || true
}
trap stop_wine EXIT

exec_tests()
{
    # The prefix is made once; the tests then start quickly.
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
        echo "Creating the Wine prefix $WINEPREFIX"
        "$here/scripts/wine-run.sh" "$WINEPREFIX" cmd /c exit
    fi
    ctest --test-dir "$build_dir" --output-on-failure --parallel 2 "$@"
}
export -f exec_tests
export here build_dir

"$here/scripts/with-display.sh" bash -c 'exec_tests "$@"' exec_tests "$@"
