#!/usr/bin/env bash
# Builds the program (Release) and starts it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${SONDREL_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"
export CCACHE_SLOPPINESS=time_macros
cmake --build "$build_dir" --target Sondrel
exec "$build_dir/Sondrel"
