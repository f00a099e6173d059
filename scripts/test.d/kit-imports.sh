#!/usr/bin/env bash
# Every program and DLL in the kit's bin/ loads on Windows 95/98: it imports
# only what their system DLLs export (scripts/check-imports.py). This covers
# whatever the kit ships, also a binary that cmake/Shipped.cmake does not
# list yet. vxlrcv.vxd is left out: the stand-in driver for Wine, which the
# real card's driver replaces on a Windows 9x PC.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
[ -e build/win32/CMakeCache.txt ] || scripts/package.sh > /dev/null
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win32/CMakeCache.txt)"
kit="build/vxlrcv-kit-$version.zip"
[ -e "$kit" ] || scripts/package.sh > /dev/null
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
unzip -q "$kit" -d "$dir"
shopt -s nullglob nocaseglob
binaries=("$dir"/*/bin/*.dll "$dir"/*/bin/*.exe)
[ ${#binaries[@]} -gt 0 ] || { echo "FAILED: no programs or DLLs in $kit"; exit 1; }
python3 scripts/check-imports.py "${binaries[@]}"
