#!/usr/bin/env bash
# The developer kit from its zip alone: unpacked into an empty directory, its
# examples built with MinGW and with the Microsoft C toolchain's command
# lines (clang and lld-link here) and run under Wine through its own script.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
# The kit in a directory of this step's own.
export VXL_KIT_DIR="$PWD/build/win32/steps/kit"
scripts/package.sh > /dev/null
zip="$(ls "$VXL_KIT_DIR"/vxlrcv-kit-*.zip)"
# The kit test's Wine prefix: a clone of the build tree's template.
export VXL_WINE_TEMPLATES="$PWD/build/win32/wine/templates"
bash tests/win/examples/kit_test.sh "$zip"
