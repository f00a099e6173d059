#!/usr/bin/env bash
# The highest packet rate the shipped VxlRcv.dll sustains under Wine with
# the stand-in driver, without loss: RcvExample.exe, interrupt-driven,
# against the virtual card's default broadcast at a given station rate; the
# driver's log says how many packets the station sent, how many the library
# read and how many the card's FIFO lost. Every port access of the library
# is a trapped instruction (about 24 us each), so the drain's port accesses
# set the ceiling. First, at the driver's default station, how many packets
# each notification (each ReceiveInfo) finds.
#
#   scripts/bench-wine-rate.sh    (run by scripts/bench-packets.sh; with
#   VXL_PORT_ACCESSES_PER_PACKET set it also gives the time per access)
#
# The rate is kept in build/win32/drain-rate.txt, which scripts/demo.sh
# --replay compares a replay's rate with.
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
export VXL_WINE_TEMPLATES="$root/build/win32/wine/templates"
scripts/wine-prefix.sh "$WINEPREFIX"
# The demo's configuration: quotations 2,1 3,1 12,2 13,2 and short messages.
scripts/vxlrcv6-ini.sh --demo > "$WINEPREFIX/drive_c/windows/vxlrcv6.ini"

# receive RATE FIFO SECONDS: one run; prints "rate R sent S read N lost L per_second P".
receive() {
  local rate="$1" fifo="$2" seconds="$3" conf="$run/card-$1.conf" log="$run/driver-$1.log"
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
  # The example's own running time (its closing statistics), for the rate.
  local took
  took="$(sed -n 's/^stats: \([0-9.]*\) s,.*/\1/p' "$run/example-$rate.txt" | tail -1)"
  [ -n "$took" ] || took="$seconds"
  echo "rate $rate sent ${sent:-?} read ${read:-?} lost ${lost:-?} in $took s: per_second $(awk -v r="${read:-0}" -v s="$took" 'BEGIN {printf "%.0f", r / s}')"
}

# The call pattern the benchmark's default-broadcast stream stands for: the
# driver's own default station (the default broadcast at 300 packets/s, bit
# errors 1e-4), RcvExample draining on every notification; the driver's log
# counts the packets read and the notifications posted, one ReceiveInfo each.
echo "-- the default broadcast at its own rate, $((seconds * 2)) s"
log="$run/driver-default.log"
rm -f "$log"
(cd "$run" && env -u VXL_CARD_CONFIG VXL_DRIVER_LOG="$log" \
   "$root/scripts/wine-run.sh" RcvExample.exe --seconds $((seconds * 2)) > "$run/example-default.txt" 2>&1) || true
line="$(grep '^unload' "$log" | tail -1)"
read="$(echo "$line" | sed -n 's/.*packets_read=\([0-9]*\).*/\1/p')"
posts="$(echo "$line" | sed -n 's/.*posts=\([0-9]*\).*/\1/p')"
echo "default broadcast: read ${read:-?} packets on ${posts:-?} notifications: $(awk -v r="${read:-0}" -v p="${posts:-0}" \
  'BEGIN {if (p > 0) printf "%.2f", r / p; else printf "?"}') packets per ReceiveInfo (the benchmark's call-pattern stream takes 1.6)"

# The card's FIFO as configured by default (1024 packets) absorbs the
# notification's latency; a rate above what the drain keeps up with fills
# it at the difference of the two, and loses packets once it is full.
echo "-- saturated: the station far above the ceiling, $seconds s"
sat="$(receive 3000 1024 "$seconds")"
echo "$sat"
ceiling="$(echo "$sat" | awk '{print $NF}')"
below=$((ceiling * 9 / 10)) above=$((ceiling * 12 / 10))
long=$((seconds * 2))
echo "-- 10 % below and 20 % above the saturated read rate, $long s each"
r_below="$(receive "$below" 1024 "$long")"
r_above="$(receive "$above" 1024 "$long")"
echo "$r_below"
echo "$r_above"
ceiling="$(echo "$r_above" | awk '{print $NF}')"
# Kept for scripts/demo.sh --replay, which warns of a replay above it.
if [ "$ceiling" -gt 0 ]; then
  echo "$ceiling packets/s, read by RcvExample.exe under Wine with the stand-in driver (scripts/bench-wine-rate.sh, $(date -u '+%Y-%m-%d %H:%M UTC'))" \
    > "$root/build/win32/drain-rate.txt"
fi
echo "stand-in driver under Wine: the drain keeps up with about $ceiling packets/s (read rate with the station 20 % above); $(echo "$r_below" | awk '{print $2, "packets/s: lost", $8}')"
accesses="${VXL_PORT_ACCESSES_PER_PACKET:-}"
if [ -n "$accesses" ] && [ "$ceiling" -gt 0 ]; then
  echo "at saturation: $(awk -v c="$ceiling" 'BEGIN {printf "%.2f", 1000 / c}') ms per packet read, $accesses trapped port accesses each: $(awk -v c="$ceiling" -v a="$accesses" 'BEGIN {printf "%.1f", 1e6 / c / a}') us per access, the trap included"
fi
