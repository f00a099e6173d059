#!/usr/bin/env bash
# RcvExample --seconds 5 against the stand-in driver with a card that never
# accepts a command byte: the run ends on its own with its statistics (it
# used to stay inside the library for minutes). Prints the wall time.
set -euo pipefail
bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
. "$root/tests/win/support/wine_case.sh"
write_ini 736 10 1 "2,1"

export VXL_CARD_CONFIG="$here/never_accepts.conf"
start="$(date +%s%N)"
rc=0
# The bound only catches a hang; the time itself is reported, not judged.
(cd "$bin" && timeout 120 "$root/scripts/wine-run.sh" RcvExample.exe --seconds 5) >"$work/out" 2>"$work/err" || rc=$?
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
if [ "$rc" != 0 ]; then
  echo "FAILED: exit code $rc after ${elapsed_ms} ms"
  own_lines "$work/err" | tail -n 5
  exit 1
fi
grep '^stats: ' "$work/out" || { echo "FAILED: no statistics"; tail -n 5 "$work/out"; exit 1; }
echo "ok: ended after ${elapsed_ms} ms (wine start-up included)"
