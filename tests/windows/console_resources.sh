#!/usr/bin/env bash
# Reads sondrel-convert.exe's version record back with the MinGW tools: the
# version and the names Explorer's properties show.
#
#   console_resources.sh sondrel-convert.exe VERSION
set -euo pipefail
exe="$1"
version="$2"

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

x86_64-w64-mingw32-windres -i "$exe" -O rc -o "$work/resources.rc"
rc="$(tr -d '\r' < "$work/resources.rc")"
IFS=. read -r -a numbers <<< "$version.0.0.0"
version_pattern="${version//./\\.}"
for pattern in "^ *FILEVERSION ${numbers[0]}, *${numbers[1]}, *${numbers[2]}, *${numbers[3]}\$" \
    "VALUE \"FileVersion\", \"$version_pattern" \
    "VALUE \"ProductVersion\", \"$version_pattern" \
    'VALUE "ProductName", "Sondrel' \
    'VALUE "OriginalFilename", "sondrel-convert\.exe' \
    'VALUE "InternalName", "sondrel-convert'; do
    grep -qE "$pattern" <<< "$rc" || fail "no match for /$pattern/ in the resources"
done
echo "ok: sondrel-convert.exe's version record"
