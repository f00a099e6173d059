#!/usr/bin/env bash
# Every test, host and Windows side, from a fresh machine: installs what is
# missing, builds both presets and runs their suites.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="$(nproc)"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

scripts/setup-deps.sh

echo "== host build (sanitizers) =="
cmake --preset host >/dev/null
cmake --build --preset host -j "$jobs"
ctest --preset host -j "$jobs" | tee "$logs/host.log"

echo "== Windows build, tests under Wine =="
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
ctest --preset win32 -j "$jobs" | tee "$logs/win32.log"

steps=0
for extra in scripts/test.d/*.sh; do
  [ -e "$extra" ] || continue
  echo "== $(basename "$extra" .sh) =="
  bash "$extra"
  steps=$((steps + 1))
done

# The steps' Wine prefixes are clones too: none may have changed the
# templates through a hard link.
VXL_WINE_TEMPLATES="$PWD/build/win32/wine/templates" scripts/wine-prefix.sh --check

# One closing line over everything that ran (any failure has stopped the
# script before this point).
total=0
for log in "$logs"/host.log "$logs"/win32.log; do
  n="$(sed -n 's/.*tests passed, [0-9]* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n1)"
  total=$((total + ${n:-0}))
done
echo "host and Windows suites: $total tests; extra steps: $steps"
echo "test.sh: $((total + steps)) passed, 0 failed"
