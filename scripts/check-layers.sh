#!/usr/bin/env bash
# Fails when the engine includes a GUI module of JUCE or a header of the
# panel or the application: it must build, test and run without a display.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
gui='juce_(gui_basics|gui_extra|graphics|opengl|video|audio_utils|audio_processors)/|MainContentComponent\.h|MainWindow\.h|TamblinApplication\.h'
if found=$(git grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"].*($gui)" -- 'engine/'); then
    echo "The engine must not include a GUI module or a panel or application header:" >&2
    echo "$found" >&2
    exit 1
fi
echo "layers: the engine includes no GUI module"
