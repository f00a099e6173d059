#!/usr/bin/env bash
# The quote terminal's screen work per record under Wine, on a small market
# and on the whole one: RcvBoard.exe at 1024 x 768 for N seconds (default 20)
# against the classic carousel (32 stocks) and the default broadcast's
# trading day (830 stocks), both in the code-sorted first page; prints the
# records, the quotation records, the rows drawn because a record changed
# them and the rows drawn per quotation record. A row off the page costs no
# drawing: the figure does not grow with the market.
#
#   scripts/bench-board-draws.sh [SECONDS]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
seconds="${1:-20}"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j8 --target RcvBoard VxlRcv vxlrcv_vxd >/dev/null
work="$root/build/win32/bench-board"
rm -rf "$work"
mkdir -p "$work"
. scripts/wine-env.sh
export VXL_WINE_WIN98=1 VXL_WINE_XVFB=1
export VXL_WINE_TEMPLATES="$root/build/win32/wine/templates"
. scripts/vxlrcv6-ini.sh
for broadcast in classic default; do
  export WINEPREFIX="$root/build/win32/wine/bench-board-$broadcast"
  scripts/wine-prefix.sh "$WINEPREFIX"
  vxlrcv6_ini 736 10 1 "${demo_entries[@]}" > "$WINEPREFIX/drive_c/windows/vxlrcv6.ini"
  printf 'station = 40, 1, rate=300, broadcast=%s\n' "$broadcast" > "$work/$broadcast.conf"
  (cd build/win32/bin && VXL_CARD_CONFIG="$work/$broadcast.conf" "$root/scripts/wine-run.sh" RcvBoard.exe \
     --no-box --size 1024x768 --seconds "$seconds" --days "Z:$work/days-$broadcast" --dump "Z:$work/$broadcast.dump" \
     --records "Z:$work/$broadcast.rec" > /dev/null 2>&1)
  python3 - "$broadcast" "$work/$broadcast.dump" "$work/$broadcast.rec" <<'PY'
import struct, sys
name, dump, rec = sys.argv[1:]
lines = open(dump, "rb").read().decode("gbk").split("\r\n")
draws = int(next(l for l in lines if l.startswith("days\t")).split("row_draws ")[1])
stocks = sum(1 for l in lines if l.startswith("row\t"))
data = open(rec, "rb").read()
quotes = sum(1 for at in range(0, len(data) - 56, 57)
             if (struct.unpack_from("<I", data, at + 4)[0], data[at + 1]) in ((2, 1), (3, 1), (18, 2), (19, 2)))
print("%-8s %4d stocks  %6d records  %6d quotation records  %5d rows drawn  %.3f rows drawn a quotation record" % (
    name, stocks, len(data) // 57, quotes, draws, draws / max(quotes, 1)))
PY
done
