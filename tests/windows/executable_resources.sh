#!/usr/bin/env bash
# Reads Sondrel.exe back with the MinGW tools: the version record, the two
# icon groups, the manifest, and that it imports system DLLs only.
#
#   executable_resources.sh Sondrel.exe VERSION
set -euo pipefail
exe="$1"
version="$2"
triplet=x86_64-w64-mingw32

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# --- Version record ----------------------------------------------------------
"$triplet-windres" -i "$exe" -O rc -o "$work/resources.rc"
rc="$(tr -d '\r' < "$work/resources.rc")"
expect()
{
    grep -qE "$1" <<< "$rc" || fail "no match for /$1/ in the resources"
}
# The record holds four numbers; a shorter project version is padded with 0.
IFS=. read -r -a numbers <<< "$version.0.0.0"
numbers=("${numbers[@]:0:4}")
expect "^ *FILEVERSION ${numbers[0]}, *${numbers[1]}, *${numbers[2]}, *${numbers[3]}\$"
version_pattern="${version//./\\.}"
# windres leaves out fixed fields that are zero, as these must be.
for field in PRODUCTVERSION FILEOS FILETYPE FILESUBTYPE; do
    ! grep -qE "^ *$field " <<< "$rc" || fail "$field is not zero"
done
expect 'BLOCK "040904[eE]4"'
expect "VALUE \"FileVersion\", \"$version_pattern"
expect "VALUE \"ProductVersion\", \"$version_pattern"
expect 'VALUE "ProductName", "Sondrel'
expect 'VALUE "FileDescription", "Sondrel'
expect 'VALUE "Translation", 0x409, 1252'
[[ "$(grep -c 'BLOCK "0' <<< "$rc")" -eq 1 ]] || fail "more than one string table"
echo "ok: version record"

# --- Icons -------------------------------------------------------------------
groups="$(wrestool -l --type=14 "$exe")"
grep -q "name='IDI_ICON1'" <<< "$groups" || fail "no icon group IDI_ICON1"
grep -q "name='IDI_ICON2'" <<< "$groups" || fail "no icon group IDI_ICON2"
for group in IDI_ICON1 IDI_ICON2; do
    wrestool -x --type=14 --name="$group" "$exe" -o "$work/$group.ico"
    sizes="$(icotool -l "$work/$group.ico" | sed -E 's/.*--width=([0-9]+) --height=([0-9]+) --bit-depth=([0-9]+).*/\1x\2x\3/' | tr '\n' ' ')"
    [[ "$sizes" == "16x16x32 32x32x32 48x48x32 256x256x32 " ]] || fail "$group holds $sizes"
done
# The 256-pixel image is stored as PNG; the small ones as bitmaps.
png_count=0
bitmap_count=0
for id in $(wrestool -l --type=3 "$exe" | sed -nE 's/.*--name=([0-9]+).*/\1/p'); do
    wrestool -x --raw --type=3 --name="$id" "$exe" -o "$work/image-$id"
    case "$(head -c 4 "$work/image-$id" | od -An -tx1 | tr -d ' ')" in
        89504e47) png_count=$((png_count + 1)) ;;
        28000000) bitmap_count=$((bitmap_count + 1)) ;;
    esac
done
[[ "$png_count" -eq 2 && "$bitmap_count" -eq 6 ]] || fail "icon images: $png_count PNG, $bitmap_count bitmaps"
echo "ok: icon groups IDI_ICON1 and IDI_ICON2, 16/32/48 px at 32 bits and 256 px as PNG"

# --- Manifest ----------------------------------------------------------------
wrestool -x --raw --type=24 "$exe" -o "$work/manifest.xml"
grep -q 'level="asInvoker"' "$work/manifest.xml" || fail "manifest does not ask for asInvoker"
grep -q 'uiAccess="false"' "$work/manifest.xml" || fail "manifest does not refuse UI access"
echo "ok: manifest asInvoker"

# --- Imports -----------------------------------------------------------------
system_dlls="advapi32 bcrypt comctl32 comdlg32 crypt32 d2d1 dwrite dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32 rpcrt4 shell32 shlwapi user32 uxtheme version winhttp wininet winmm ws2_32 wsock32"
imports="$("$triplet-objdump" -p "$exe" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p' | tr 'A-Z' 'a-z')"
[[ -n "$imports" ]] || fail "no imports read"
for dll in $imports; do
    grep -qw "${dll%.dll}" <<< "$system_dlls" || fail "imports $dll, which is not a Windows system DLL"
done
echo "ok: imports only $(tr '\n' ' ' <<< "$imports")"
