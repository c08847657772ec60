#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix; the cross build
# uses it as its emulator, so ctest runs the Windows tests through it.
#
#   scripts/wine-run.sh WINEPREFIX PROGRAM.exe [ARGS...]
#
# The prefix is created on first use. Mono and Gecko are switched off: their
# installers would ask to download them.
set -euo pipefail
export WINEPREFIX="$1"
shift
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win64

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    mkdir -p "$WINEPREFIX"
    (
        # One creator at a time when tests start in parallel.
        flock 9
        if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
            wine wineboot -i > /dev/null 2>&1
            wineserver -w
        fi
    ) 9> "$WINEPREFIX.lock"
fi

exec wine "$@"
