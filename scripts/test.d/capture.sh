#!/usr/bin/env bash
# Capture and replay end to end, under Wine in Windows 98 mode with the
# stand-in driver:
#   1. VxlCap.exe captures the default broadcast for a few seconds; the
#      capture holds as many packets as the driver's card handed over, and
#      vxlcap-info (host build) counts the same.
#   2. The capture replayed at speed=0 through RcvExample --json delivers
#      exactly the records that the library's portable core delivers for
#      those packets (vxlcap-info --records, same selection).
#   3. VxlCap polled (--poll, and by itself for a card without interrupts),
#      and stopped by Ctrl+C.
#   4. A corrupt capture named by a station is refused with a clear line in
#      the driver's log.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
root="$PWD"
cmake --build --preset host --target vxlcap-info >/dev/null
cmake --build --preset win32 --target VxlCap RcvExample VxlRcv vxlrcv_vxd >/dev/null
info="$root/build/host/bin/vxlcap-info"
bin="$root/build/win32/bin"
export WINEPREFIX="$root/build/win32/wine/capture-roundtrip" VXL_WINE_WIN98=1 VXL_WINE_XVFB=1
export VXL_WINE_TEMPLATES="$root/build/win32/wine/templates"
. tests/win/support/wine_case.sh
write_ini 736 10 1 "${demo_entries[@]}"

fail() { echo "FAILED: $*"; exit 1; }
# The packets the stand-in driver's card handed over, from its unload line.
packets_read() { sed -n 's/^unload .* packets_read=\([0-9]*\).*/\1/p' "$1"; }
# VxlCap's closing line: captured N packets ...
captured() { tr '\r' '\n' < "$1" | sed -n 's/^captured \([0-9]*\) packets .*/\1/p'; }

# 1. Capture.
(cd "$bin" && VXL_DRIVER_LOG="$work/capture.driver.log" "$root/scripts/wine-run.sh" VxlCap.exe --seconds 4 \
  "Z:$work/air.vxc") > "$work/capture.out" 2> "$work/capture.err" || fail "VxlCap exit $?: $(cat "$work/capture.err")"
n="$(captured "$work/capture.out")"
read_by_card="$(packets_read "$work/capture.driver.log")"
[ -n "$n" ] && [ "$n" -gt 600 ] || fail "VxlCap captured '${n}' packets in 4 s: $(tr '\r' '\n' < "$work/capture.out" | tail -n 2)"
[ "$n" = "$read_by_card" ] || fail "VxlCap wrote $n packets, the card handed over $read_by_card"
"$info" "$work/air.vxc" > "$work/air.summary"
grep -q "^packets $n " "$work/air.summary" || fail "vxlcap-info: $(grep '^packets' "$work/air.summary"), expected $n"
grep -q 'channel 40, magazine 1,.* on the driver.s notification, interrupt operation$' "$work/air.summary" ||
  fail "header: $(head -n1 "$work/air.summary")"
echo "ok: capture: $n packets, as the card handed over; $(grep '^examined' "$work/air.summary")"

# 2. Replay at speed 0 through the example application.
printf 'station = 40, 1, capture=%s, speed=0\n' "$work/air.vxc" > "$work/replay.conf"
(cd "$bin" && VXL_CARD_CONFIG="$work/replay.conf" VXL_DRIVER_LOG="$work/replay.driver.log" \
  "$root/scripts/wine-run.sh" RcvExample.exe --json --seconds 8) > "$work/replay.out" 2> "$work/replay.err" ||
  fail "RcvExample on the replay: exit $?: $(cat "$work/replay.err")"
[ "$(packets_read "$work/replay.driver.log")" = "$n" ] ||
  fail "replay: the card handed over $(packets_read "$work/replay.driver.log") of $n packets in 8 s"
"$info" --records "$work/air.vxc" > "$work/expected.json"
python3 - "$work/replay.out" "$work/expected.json" <<'PY'
import json, sys
keys = ["item", "number", "class", "flags", "class_high_bit", "aux", "segment", "explicit_length", "segmented",
        "payload_length", "payload"]
# Records only: a notice joined from its parts is an object of its own.
got = [r for r in (json.loads(l) for l in open(sys.argv[1], encoding="utf-8") if l.startswith('{"time"'))
       if "notice" not in r]
want = [json.loads(l) for l in open(sys.argv[2], encoding="utf-8")]
g = [tuple(r[k] for k in keys) for r in got]
w = [tuple(r[k] for k in keys) for r in want]
if g != w:
    first = next((i for i, (a, b) in enumerate(zip(g, w)) if a != b), min(len(g), len(w)))
    print(f"FAILED: replay delivered {len(g)} records, the library's core {len(w)}; first difference at {first}")
    sys.exit(1)
if len(g) < 100:
    print(f"FAILED: only {len(g)} records")
    sys.exit(1)
print(f"ok: replay at speed 0: {len(g)} records, the same as the library's core yields for the capture")
PY

# 3. Polled, and Ctrl+C.
(cd "$bin" && "$root/scripts/wine-run.sh" VxlCap.exe --poll 20 --seconds 2 "Z:$work/polled.vxc") \
  > "$work/polled.out" 2> "$work/polled.err" || fail "VxlCap --poll exit $?: $(cat "$work/polled.err")"
"$info" "$work/polled.vxc" | grep -q '; polled, interrupt operation$' || fail "polled capture's header"
[ "$(captured "$work/polled.out")" -gt 200 ] || fail "polled: $(tr '\r' '\n' < "$work/polled.out" | tail -n1)"
echo "ok: polled: $(captured "$work/polled.out") packets"

# A card without interrupt operation: VxlCap says so and reads on the timer.
(cd "$bin" && VXL_CARD_CONFIG="$root/tests/win/card/polled.conf" "$root/scripts/wine-run.sh" VxlCap.exe \
  --seconds 2 "Z:$work/nointr.vxc") > "$work/nointr.out" 2> "$work/nointr.err" || fail "VxlCap, kind 74: exit $?"
grep -q '^note: the card works without interrupts; reading every 20 ms instead' "$work/nointr.err" ||
  fail "kind 74: no note: $(cat "$work/nointr.err")"
"$info" "$work/nointr.vxc" | grep -q 'card kind code 4A .*; polled$' || fail "kind 74: header: $("$info" "$work/nointr.vxc" | head -n1)"
[ "$(captured "$work/nointr.out")" -gt 50 ] || fail "kind 74: $(tr '\r' '\n' < "$work/nointr.out" | tail -n1)"
echo "ok: card without interrupts: polled, $(captured "$work/nointr.out") packets"

(cd "$bin" && exec "$root/scripts/wine-run.sh" VxlCap.exe "Z:$work/stopped.vxc" > "$work/stopped.out" \
  2> "$work/stopped.err") &
runner=$!
program=
for _ in $(seq 150); do
  program=
  for p in $(pgrep -P "$runner" || true); do
    [ "$(cat "/proc/$p/comm" 2>/dev/null)" = Xvfb ] || program="$p"
  done
  if [ -n "$program" ] && [ -s "$work/stopped.vxc" ] && [ "$(stat -c %s "$work/stopped.vxc")" -gt 64 ]; then break; fi
  sleep 0.1
done
sleep 1
kill -INT "$program"
rc=0
wait "$runner" || rc=$?
m="$(captured "$work/stopped.out")"
[ "$rc" = 0 ] && [ -n "$m" ] || fail "Ctrl+C: exit $rc, $(tr '\r' '\n' < "$work/stopped.out" | tail -n1)"
"$info" "$work/stopped.vxc" | grep -q "^packets $m " || fail "Ctrl+C: the file does not hold the $m packets"
echo "ok: Ctrl+C: $m packets, file complete"

# 4. A corrupt capture.
printf 'DF 02 49\n' > "$work/corrupt.vxc"
printf 'station = 40, 1, capture=%s\n' "$work/corrupt.vxc" > "$work/corrupt.conf"
(cd "$bin" && VXL_CARD_CONFIG="$work/corrupt.conf" VXL_DRIVER_LOG="$work/corrupt.driver.log" \
  "$root/scripts/wine-run.sh" RcvExample.exe --seconds 1) > /dev/null 2>&1 || true
grep -qF "config $work/corrupt.conf: capture file Z:$work/corrupt.vxc: not a capture file (wrong magic) (defaults used)" \
  "$work/corrupt.driver.log" || fail "corrupt capture: $(head -n1 "$work/corrupt.driver.log")"
echo "ok: corrupt capture refused: $(head -n1 "$work/corrupt.driver.log" | tr -d '\r')"
