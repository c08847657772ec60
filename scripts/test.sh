#!/usr/bin/env bash
# Builds everything and runs every test. Tests that need a display get a
# virtual one (Xvfb) with a window manager, unless one is already set.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${SONDREL_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"
export CCACHE_SLOPPINESS=time_macros
cmake --build "$build_dir"

exec "$here/scripts/with-display.sh" ctest --test-dir "$build_dir" --output-on-failure --parallel 2 "$@"
