#!/usr/bin/env bash
# Every program and DLL in the kit's bin/ loads and runs on the PCs of the
# card's era, also a binary that cmake/Shipped.cmake does not list:
#   - it imports only what Windows 95/98's system DLLs export
#     (scripts/check-imports.py);
#   - i486 code only, no TLS directory, marked for Windows 4.0, and no C
#     runtime under the binaries cmake/Shipped.cmake links without one
#     (build/win32/no-runtime.txt; scripts/check-binaries.py).
# The kit ships its binaries stripped; the build tree's unstripped copies
# name the functions of a fault. The stand-in driver for Wine is not in bin/
# (it lives in wine/): the card's own driver takes its place on a real PC.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
# The kit made afresh in a directory of this step's own, from the build
# whose unstripped binaries name the functions.
export VXL_KIT_DIR="$PWD/build/win32/steps/kit-binaries"
scripts/package.sh > /dev/null
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win32/CMakeCache.txt)"
kit="$VXL_KIT_DIR/vxlrcv-kit-$version.zip"
unstripped=build/win32/unstripped
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
unzip -q "$kit" -d "$dir"
shopt -s nullglob nocaseglob
binaries=("$dir"/*/bin/*.dll "$dir"/*/bin/*.exe "$dir"/*/bin/*/*.dll "$dir"/*/bin/*/*.exe)
[ ${#binaries[@]} -gt 0 ] || { echo "FAILED: no programs or DLLs in $kit"; exit 1; }
python3 scripts/check-imports.py "${binaries[@]}"
python3 scripts/check-binaries.py --unstripped "$unstripped" --no-runtime @build/win32/no-runtime.txt "${binaries[@]}"
