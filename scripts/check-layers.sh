#!/usr/bin/env bash
# Fails when the engine includes a GUI module of JUCE or a header of the
# panel or the application: it must build, test and run without a display.
# Fails too when a layer of the engine includes a header of a layer it may
# not use: each layer only uses the ones below it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
gui='juce_(gui_basics|gui_extra|graphics|opengl|video|audio_utils|audio_processors)/|MainContentComponent\.h|MainWindow\.h|TamblinApplication\.h'
if found=$(git grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"].*($gui)" -- 'engine/' 'cli/'); then
    echo "The engine and the command line must not include a GUI module or a panel or application header:" >&2
    echo "$found" >&2
    exit 1
fi
echo "layers: the engine and the command line include no GUI module"

# The layers each layer may include headers of, from the top: batch runs a
# batch through convert, which decodes (decode), mixes, resamples and
# dithers (dsp) and writes (output); decode mixes channels with dsp.
# decode and output are side by side: neither uses the other. path (a
# path's bytes and the system calls on it) is below every layer.
declare -A may_include=(
    [batch]="convert decode dsp output path"
    [convert]="decode dsp output path"
    [decode]="dsp path"
    [dsp]="path"
    [output]="path"
    [path]=""
)

# Every layer folder is an include directory, so a header is included by
# its name alone: the name says which layer it belongs to. The panel's and
# the application's headers are above every layer.
declare -A layer_of=()
failed=0
for folder in engine/*/ desktop/ panel/ app/; do
    folder=${folder%/}
    layer=${folder#engine/}
    if [[ $folder == engine/* && ! -v may_include[$layer] ]]; then
        echo "scripts/check-layers.sh has no rule for the engine layer '$layer': add it to may_include" >&2
        failed=1
    fi
    for header in "$folder"/*.h; do
        [[ -e $header ]] || continue
        name=${header##*/}
        if [[ -v layer_of[$name] ]]; then
            echo "$name is in both ${layer_of[$name]} and $layer: an include of it is ambiguous" >&2
            failed=1
        fi
        layer_of[$name]=$layer
    done
done

for folder in engine/*/; do
    folder=${folder%/}
    layer=${folder#engine/}
    [[ -v may_include[$layer] ]] || continue
    for file in "$folder"/*.h "$folder"/*.cpp; do
        [[ -e $file ]] || continue
        while IFS=: read -r line included; do
            name=${included##*/}
            [[ -v layer_of[$name] ]] || continue
            target=${layer_of[$name]}
            [[ $target == "$layer" ]] && continue
            if [[ " ${may_include[$layer]} " != *" $target "* ]]; then
                allowed=${may_include[$layer]:+$layer may include only ${may_include[$layer]// /, }}
                echo "$file:$line: $name belongs to $target, which $layer may not include (${allowed:-$layer may include no other layer})" >&2
                failed=1
            fi
        done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/; T; =; p' "$file" | paste -d: - -)
    done
done

# The desktop layer serves the panel and the application; it uses neither,
# nor the engine.
for file in desktop/*.h desktop/*.cpp; do
    [[ -e $file ]] || continue
    while IFS=: read -r line included; do
        name=${included##*/}
        [[ -v layer_of[$name] ]] || continue
        target=${layer_of[$name]}
        if [[ $target != desktop ]]; then
            echo "$file:$line: $name belongs to $target, which the desktop layer may not include" >&2
            failed=1
        fi
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/; T; =; p' "$file" | paste -d: - -)
done

if ((failed)); then
    exit 1
fi
echo "layers: each engine layer includes only the layers below it; the desktop layer none above it"
