#!/usr/bin/env bash
# RcvExample --seconds 5 against the stand-in driver with a card that never
# accepts a command byte: the run ends on its own with its statistics (it
# used to stay inside the library for minutes). Prints the wall time.
set -euo pipefail
bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
work="$WINEPREFIX.work"
rm -rf "$work"
mkdir -p "$work"
"$root/scripts/wine-prefix.sh" "$WINEPREFIX"
{
  printf '[Vexlor图文接收卡 VXL_CARD]\r\n口地址Port=736\r\n中断号IRQx=10\r\n杂志号Magazine=1\r\n频道号TVChannel=40\r\n'
  printf '[信息类登记 REGISTER_INFO]\r\n信息类1=2,1\r\n'
} | iconv -f UTF-8 -t GBK >"$WINEPREFIX/drive_c/windows/vxlrcv6.ini"

export VXL_CARD_CONFIG="$here/never_accepts.conf"
start="$(date +%s%N)"
rc=0
# The bound only catches a hang; the time itself is reported, not judged.
(cd "$bin" && timeout 120 "$root/scripts/wine-run.sh" RcvExample.exe --seconds 5) >"$work/out" 2>"$work/err" || rc=$?
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
if [ "$rc" != 0 ]; then
  echo "FAILED: exit code $rc after ${elapsed_ms} ms"
  tail -n 5 "$work/err"
  exit 1
fi
grep '^stats: ' "$work/out" || { echo "FAILED: no statistics"; tail -n 5 "$work/out"; exit 1; }
echo "ok: ended after ${elapsed_ms} ms (wine start-up included)"
