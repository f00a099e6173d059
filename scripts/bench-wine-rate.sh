#!/usr/bin/env bash
# The highest packet rate the shipped VxlRcv.dll sustains under Wine with
# the stand-in driver, without loss: RcvExample.exe, interrupt-driven,
# against the virtual card's default broadcast at a given station rate; the
# driver's log says how many packets the station sent, how many the library
# read and how many the card's FIFO lost. Every port access of the library
# is a trapped instruction (about 24 us each), so the drain's port accesses
# set the ceiling.
#
#   scripts/bench-wine-rate.sh    (run by scripts/bench-packets.sh; with
#   VXL_PORT_ACCESSES_PER_PACKET set it also gives the time per access)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
seconds="${VXL_BENCH_WINE_SECONDS:-10}"

scripts/setup-deps.sh >/dev/null
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target VxlRcv RcvExample vxlrcv_vxd -j "$(nproc)" >/dev/null
bin="$root/build/win32/bin"
run="$root/build/win32/bench-rate"
mkdir -p "$run"
cp "$bin/VxlRcv.dll" "$bin/RcvExample.exe" "$bin/vxlrcv.vxd" "$run/"

export WINEPREFIX="$root/build/win32/wine/bench-rate" VXL_WINE_WIN98=1 VXL_WINE_XVFB=1
scripts/wine-prefix.sh "$WINEPREFIX"
# The demo's selection: quotations 2,1 3,1 12,2 13,2 and short messages.
{
  printf '[Vexlor图文接收卡 VXL_CARD]\r\n'
  printf '口地址Port=736\r\n中断号IRQx=10\r\n杂志号Magazine=1\r\n频道号TVChannel=40\r\n地区号Region=3\r\n'
  printf '[信息类登记 REGISTER_INFO]\r\n'
  i=1
  for item in 2,1 3,1 12,2 13,2 0,2 1,2 2,2 3,2 4,2 5,2 6,2 7,2; do printf '信息类%d=%s\r\n' $i $item; i=$((i + 1)); done
} | iconv -f UTF-8 -t GBK > "$WINEPREFIX/drive_c/windows/vxlrcv6.ini"

# receive RATE FIFO: one run; prints "rate R sent S read N lost L per_second P".
receive() {
  local rate="$1" fifo="$2" conf="$run/card-$1.conf" log="$run/driver-$1.log"
  printf 'fifo = %s\nstation = 40, 1, rate=%s, ber=0.0001\n' "$fifo" "$rate" > "$conf"
  rm -f "$log"
  (cd "$run" && VXL_CARD_CONFIG="$conf" VXL_DRIVER_LOG="$log" \
     "$root/scripts/wine-run.sh" RcvExample.exe --seconds "$seconds" > "$run/example-$rate.txt" 2>&1) || true
  local line
  line="$(grep '^unload' "$log" | tail -1)"
  local sent read lost
  sent="$(echo "$line" | sed -n 's/.*station_packets=\([0-9]*\).*/\1/p')"
  read="$(echo "$line" | sed -n 's/.*packets_read=\([0-9]*\).*/\1/p')"
  lost="$(echo "$line" | sed -n 's/.* lost=\([0-9]*\).*/\1/p')"
  echo "rate $rate sent ${sent:-?} read ${read:-?} lost ${lost:-?} per_second $(awk -v r="${read:-0}" -v s="$seconds" 'BEGIN {printf "%.0f", r / s}')"
}

# A small FIFO makes loss show within the run as soon as the rate is above
# what the drain keeps up with.
fifo=64
echo "-- saturated: the station far above the ceiling, $seconds s, card FIFO $fifo packets"
sat="$(receive 3000 $fifo)"
echo "$sat"
ceiling="$(echo "$sat" | awk '{print $NF}')"
echo "-- the highest rate without loss, between 0 and the saturated read rate (packets per second)"
low=0 high="$ceiling" best=0
while [ $((high - low)) -gt $((ceiling / 20 + 1)) ]; do
  mid=$(((low + high) / 2))
  r="$(receive "$mid" $fifo)"
  echo "$r"
  if [ "$(echo "$r" | awk '{print $8}')" = 0 ]; then low=$mid best=$mid; else high=$mid; fi
done
echo "stand-in driver under Wine: highest rate without loss about $best packets/s (saturated read rate $ceiling packets/s)"
accesses="${VXL_PORT_ACCESSES_PER_PACKET:-}"
if [ -n "$accesses" ] && [ "$ceiling" -gt 0 ]; then
  echo "at saturation: $(awk -v c="$ceiling" 'BEGIN {printf "%.2f", 1000 / c}') ms per packet read, $accesses trapped port accesses each: $(awk -v c="$ceiling" -v a="$accesses" 'BEGIN {printf "%.1f", 1e6 / c / a}') us per access (the library's and the card's own work, about 10,000 instructions per packet, is a few us of it)"
fi
