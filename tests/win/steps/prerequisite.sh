#!/usr/bin/env bash
# What this suite takes from the other build trees, built before the tests
# that need it (each a ctest fixture's set-up, tests/win/steps/CMakeLists.txt):
#   host            the host preset's vxlcap-info (the capture step's reader)
#                   and vxlnet-terminal (the trading room's terminals)
#   shipped         the shipped preset's 486 loader and bench streams
#   capture-release the release capture tools (scripts/capture-release.sh)
#   fuzz            the fuzz preset, whole (its libFuzzer targets)
# A tree that is not configured yet is configured first, so that the suite
# passes on a fresh clone; whatever cannot be built fails here, and ctest
# then fails the tests that need it instead of running them.
#
#   prerequisite.sh host|shipped|capture-release|fuzz
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../../.."
preset_build() { # preset build-dir targets...
  local preset="$1" dir="$2"
  shift 2
  [ -e "$dir/build.ninja" ] || cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset" --target "$@" -j 4
}
case "${1:-}" in
  host) preset_build host build/host vxlcap-info vxlnet-terminal ;;
  shipped) preset_build shipped build/shipped cpu486_dll_run cpu486_streams ;;
  capture-release) scripts/capture-release.sh ;;
  # the whole preset: that every fuzz target builds is itself a check
  fuzz) [ -e build/fuzz-asan/build.ninja ] || cmake --preset fuzz > /dev/null
        cmake --build --preset fuzz -j 4 ;;
  *) echo "usage: prerequisite.sh host|shipped|capture-release|fuzz" >&2; exit 2 ;;
esac
