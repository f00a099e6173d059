#!/usr/bin/env bash
# A whole trading day on the quote terminal at a fast pace: the default
# broadcast from 09:10 at pace 60 (a day in about six minutes) into
# RcvBoard.exe at 1024 x 768, the resident memory of its process sampled
# every 30 s (it must not grow: no heap, fixed tables), and at the end the
# day file read back by the reader of docs/day-files.md against the run's
# records (tests/win/examples/day_check.py).
#
#   scripts/board-day.sh [SECONDS]     (default 380: 09:10 to past 15:00)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
seconds="${1:-380}"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j8 --target RcvBoard VxlRcv vxlrcv_vxd >/dev/null
work="$root/build/win32/board-day"
rm -rf "$work"
mkdir -p "$work"
. scripts/wine-env.sh
export VXL_WINE_WIN98=1 VXL_WINE_XVFB=1
export VXL_WINE_TEMPLATES="$root/build/win32/wine/templates"
export WINEPREFIX="$root/build/win32/wine/board-day"
. scripts/vxlrcv6-ini.sh
scripts/wine-prefix.sh "$WINEPREFIX"
vxlrcv6_ini 736 10 1 "${demo_entries[@]}" > "$WINEPREFIX/drive_c/windows/vxlrcv6.ini"
printf 'station = 40, 1, rate=300, start=09:10:00, pace=60\n' > "$work/card.conf"
(cd build/win32/bin && VXL_CARD_CONFIG="$work/card.conf" "$root/scripts/wine-run.sh" RcvBoard.exe --no-box \
   --size 1024x768 --seconds "$seconds" --days "Z:$work/days" --dump "Z:$work/dump" --records "Z:$work/records" \
   > "$work/out" 2> "$work/err") &
run=$!
# The Windows process: of the processes with its command line (the shells
# of the runner have it too), the one Wine maps the program into.
pid=
for _ in $(seq 600); do
  for p in $(pgrep -f 'RcvBoard.exe --no-box --size 1024x768' || true); do
    grep -q 'RcvBoard.exe' "/proc/$p/maps" 2>/dev/null && pid="$p"
  done
  [ -n "$pid" ] && break
  sleep 0.1
done
echo "seconds rss_kb"
start=$(date +%s)
while kill -0 "$run" 2>/dev/null; do
  [ -n "$pid" ] && [ -r "/proc/$pid/status" ] && echo "$(( $(date +%s) - start )) $(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")"
  sleep 30
done | tee "$work/rss.txt"
wait "$run" || true
python3 tests/win/examples/day_check.py "$work/days/$(ls "$work/days" | grep '\.day$' | tail -1)" "$work/records" --closed
iconv -f gbk -t utf-8 "$work/dump" | tr -d '\r' | grep -E '^(clock|index|view|days|status)'
