#!/usr/bin/env bash
# The main job: sets everything up on a fresh machine, builds the shipped
# binaries and shows their export tables.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="$(nproc)"

scripts/setup-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"

for dll in VxlRcv Tavcon6; do
  echo "== $dll.dll =="
  i686-w64-mingw32-objdump -p "build/win32/bin/$dll.dll" |
    sed -n '/^Name /p;/\[Ordinal\/Name Pointer\] Table/,/^$/p;/DLL Name:/p'
  bash scripts/check-dll.sh "build/win32/bin/$dll.dll"
done
