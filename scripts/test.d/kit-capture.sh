#!/usr/bin/env bash
# The kit's capture tools and a damaged capture's replay, from the kit zip
# alone (tests/win/capture/kit_tools.sh); demo.sh's refusal of a directory
# and of a missing file as a capture.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
# The kit and the demo in a directory of this step's own.
export VXL_KIT_DIR="$PWD/build/win32/steps/kit-capture"
export VXL_DEMO_DIR="$VXL_KIT_DIR/demo"
scripts/package.sh > /dev/null
zip="$(ls "$VXL_KIT_DIR"/vxlrcv-kit-*.zip)"
export VXL_WINE_TEMPLATES="$PWD/build/win32/wine/templates"
fail=0
bash tests/win/capture/kit_tools.sh "$zip" || fail=1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for what in directory missing; do
  file="$work"; [ "$what" = directory ] || file="$work/none.vxc"
  rc=0
  scripts/demo.sh --replay "$file" --seconds 1 > "$work/out" 2> "$work/err" || rc=$?
  expected="demo.sh: cannot replay $file: $([ "$what" = directory ] && echo "it is a directory" || echo "no such file")"
  if [ "$rc" = 7 ] && [ "$(tail -n1 "$work/err")" = "$expected" ]; then
    echo "ok: demo.sh --replay of a $what: exit 7, $expected"
  else
    echo "FAILED: demo.sh --replay of a $what: exit $rc: $(tail -n1 "$work/err")"; fail=1
  fi
done
exit $fail
