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
#   4. Captures that cannot be used (a table of hostile files): the driver
#      logs the reason and leaves no card, RcvExample tells it, and
#      scripts/demo.sh --replay exits 7 with it; the demo warns of a replay
#      faster than the reader drains and tells the FIFO's losses as the card
#      counted them.
#   5. Whole trading days: a 64 MB capture from scripts/make-capture.py is
#      summarised and replayed in full by tools held to 60 MB of address
#      space (a whole-file read cannot fit).
#   6. VxlCap's warnings: no vxlrcv6.ini, nothing received in 10 s.
#   7. A full disk (a file-size limit): exit 5, the file cut back to whole
#      records that the closing line counts.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
root="$PWD"
# Under ctest the fixtures have built the host tools and the release tools
# (tests/win/steps/prerequisite.sh); run by hand, this builds them.
if [ "${VXL_BUILT:-0}" != 1 ]; then
  bash tests/win/steps/prerequisite.sh host >/dev/null
  bash tests/win/steps/prerequisite.sh capture-release
  cmake --build --preset win32 --target VxlCap RcvExample VxlRcv vxlrcv_vxd >/dev/null
fi
info="$root/build/host/bin/vxlcap-info"
bin="$root/build/win32/bin"
export WINEPREFIX="$root/build/win32/wine/capture-roundtrip" VXL_WINE_WIN98=1 VXL_WINE_XVFB=1
export VXL_WINE_TEMPLATES="$root/build/win32/wine/templates"
. tests/win/support/wine_case.sh
# The demo's runs below, in a directory and prefix of this step's own.
export VXL_DEMO_DIR="$work/demo"
write_ini 736 10 1 "${demo_entries[@]}"

fail() { echo "FAILED: $*"; exit 1; }
# The packets the stand-in driver's card handed over, from its unload line.
packets_read() { sed -n 's/^unload .* packets_read=\([0-9]*\).*/\1/p' "$1"; }
# VxlCap's closing line: captured N packets ...
captured() { tr '\r' '\n' < "$1" | sed -n 's/^captured \([0-9]*\) packets .*/\1/p'; }

# 1. Capture.
(cd "$bin" && VXL_DRIVER_LOG="$work/capture.driver.log" "$root/scripts/wine-run.sh" VxlCap.exe --seconds 4 \
  --station CCTV-2 --place Shanghai "Z:$work/air.vxc") > "$work/capture.out" 2> "$work/capture.err" || fail "VxlCap exit $?: $(cat "$work/capture.err")"
n="$(captured "$work/capture.out")"
read_by_card="$(packets_read "$work/capture.driver.log")"
[ -n "$n" ] && [ "$n" -gt 0 ] || fail "VxlCap captured '${n}' packets in 4 s: $(tr '\r' '\n' < "$work/capture.out" | tail -n 2)"
[ "$n" = "$read_by_card" ] || fail "VxlCap wrote $n packets, the card handed over $read_by_card"
"$info" "$work/air.vxc" > "$work/air.summary"
grep -q "^packets $n " "$work/air.summary" || fail "vxlcap-info: $(grep '^packets' "$work/air.summary"), expected $n"
grep -q 'channel 40, magazine 1,.* on the driver.s notification, interrupt operation$' "$work/air.summary" ||
  fail "header: $(head -n1 "$work/air.summary")"
grep -q "^closed cleanly at .*: packets $n, cut short 0, lost in the card's FIFO unknown$" "$work/air.summary" ||
  fail "closing record: $(grep -i 'clos' "$work/air.summary")"
grep -q '^station "CCTV-2", place "Shanghai"; written by VxlCap 1.2.0 on Windows 4.10.2222 .*; time zone UTC[+-][0-9][0-9]:[0-9][0-9]; performance counter, resolution [0-9]* ns$' \
  "$work/air.summary" || fail "1.1 header: $(sed -n 2p "$work/air.summary")"
kind="$(sed -n 's/.*card kind code \([0-9A-F]*\) at port.*/\1/p' "$work/air.summary")"
tr -d '\r' < "$work/capture.out" | grep -q "^card kind code $kind at port 2E0," ||
  fail "VxlCap and vxlcap-info tell the kind apart: $kind vs $(tr -d '\r' < "$work/capture.out" | head -n1)"
echo "ok: capture: $n packets, as the card handed over, closed; $(grep '^examined' "$work/air.summary")"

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
if not g:
    print("FAILED: no records")
    sys.exit(1)
print(f"ok: replay at speed 0: {len(g)} records, the same as the library's core yields for the capture")
PY

# 3. Polled, and Ctrl+C.
(cd "$bin" && "$root/scripts/wine-run.sh" VxlCap.exe --poll 20 --seconds 2 "Z:$work/polled.vxc") \
  > "$work/polled.out" 2> "$work/polled.err" || fail "VxlCap --poll exit $?: $(cat "$work/polled.err")"
"$info" "$work/polled.vxc" | grep -q '; polled, interrupt operation$' || fail "polled capture's header"
[ "$(captured "$work/polled.out")" -gt 0 ] || fail "polled: $(tr '\r' '\n' < "$work/polled.out" | tail -n1)"
echo "ok: polled: $(captured "$work/polled.out") packets"

# A card without interrupt operation: VxlCap says so and reads on the timer.
(cd "$bin" && VXL_CARD_CONFIG="$root/tests/win/card/polled.conf" "$root/scripts/wine-run.sh" VxlCap.exe \
  --seconds 2 "Z:$work/nointr.vxc") > "$work/nointr.out" 2> "$work/nointr.err" || fail "VxlCap, kind 74: exit $?"
grep -q '^note: the card works without interrupts; reading every 20 ms instead' "$work/nointr.err" ||
  fail "kind 74: no note: $(cat "$work/nointr.err")"
"$info" "$work/nointr.vxc" | grep -q 'card kind code 4A .*; polled$' || fail "kind 74: header: $("$info" "$work/nointr.vxc" | head -n1)"
[ "$(captured "$work/nointr.out")" -gt 0 ] || fail "kind 74: $(tr '\r' '\n' < "$work/nointr.out" | tail -n1)"
echo "ok: card without interrupts: polled, $(captured "$work/nointr.out") packets"

(cd "$bin" && exec "$root/scripts/wine-run.sh" VxlCap.exe "Z:$work/stopped.vxc" > "$work/stopped.out" \
  2> "$work/stopped.err") &
runner=$!
program=
for _ in $(seq 1200); do # (a bound, not an estimate: the loop ends as soon as the file grows)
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

# 4. Captures that cannot be used: (name, bytes, the reason the driver gives).
printf 'VXLCAP\x1a\x00\x01\x00\x40\x00\x31\x00' > "$work/h10"
head -c 52 /dev/zero >> "$work/h10"
printf 'DF 02 49\n' > "$work/bad-text.vxc"
{ printf 'VXLCAP\x1a\x00\x02\x00'; tail -c +11 "$work/h10"; } > "$work/bad-version2.vxc"
head -c 40 "$work/h10" > "$work/bad-torn.vxc"
{ head -c 48 "$work/h10"; printf '\x01\x00'; tail -c +51 "$work/h10"; } > "$work/bad-minor1.vxc"
: > "$work/bad-empty.vxc"
hostile=(
  "text|bad-text.vxc|not a capture file (wrong magic)"
  "version 2|bad-version2.vxc|capture format version 2 is not supported (this reader knows 1)"
  "torn header|bad-torn.vxc|truncated header: 40 of 64 bytes"
  "1.1 with a 64-byte header|bad-minor1.vxc|bad header: header size 64, record size 49 (version 1.1 has at least 256 and 49)"
  "empty|bad-empty.vxc|truncated header: 0 of 64 bytes"
)
for case in "${hostile[@]}"; do
  IFS='|' read -r name file reason <<<"$case"
  printf 'station = 40, 1, capture=%s\n' "$work/$file" > "$work/bad.conf"
  rc=0
  (cd "$bin" && VXL_CARD_CONFIG="$work/bad.conf" VXL_DRIVER_LOG="$work/bad.driver.log" \
    "$root/scripts/wine-run.sh" RcvExample.exe --seconds 1) > /dev/null 2> "$work/bad.err" || rc=$?
  want="capture file Z:$work/$file: $reason"
  grep -qF "error: config $work/bad.conf: $want (the card answers as absent)" "$work/bad.driver.log" ||
    fail "$name: driver log: $(head -n1 "$work/bad.driver.log")"
  [ "$rc" = 7 ] || fail "$name: RcvExample exit $rc (expected 7, no card)"
  tr -d '\r' < "$work/bad.err" | grep -qF "note: the card's driver reports: config $work/bad.conf: $want" ||
    fail "$name: RcvExample: $(tr -d '\r' < "$work/bad.err")"
  grep -q '^unload .*station_packets=0 .*packets_read=0 ' "$work/bad.driver.log" || fail "$name: the card handed packets over"
  echo "ok: $name: refused, no card: $reason"
done

# The demo: the reason and exit 7; a replay faster than the reader drains.
rc=0
scripts/demo.sh --replay "$work/bad-version2.vxc" --seconds 2 > "$work/demo-bad.out" 2> "$work/demo-bad.err" || rc=$?
[ "$rc" = 7 ] && grep -qF "demo.sh: cannot replay $work/bad-version2.vxc: capture file Z:$work/bad-version2.vxc: capture format version 2 is not supported (this reader knows 1)" "$work/demo-bad.err" ||
  fail "demo.sh on an unreadable capture: exit $rc: $(tail -n 3 "$work/demo-bad.err")"
echo "ok: demo.sh --replay of an unreadable capture: exit 7, $(grep '^demo.sh: cannot' "$work/demo-bad.err")"
# The FIFO's losses, told as the card counted them. A capture of 300
# packets/s played at speed 1000 sends its 20 s to the card in 20 ms, some
# 6,000 packets at a FIFO of 1,024: the reader would have to drain 250,000
# packets/s to lose none, hundreds of times what any drain through port
# instructions can. Whatever the reader managed, every packet the station
# passed is read, lost or still in the FIFO, and the demo tells the count
# the card kept.
python3 scripts/make-capture.py "$work/fast.vxc" --megabytes 0.3 > /dev/null
rc=0
scripts/demo.sh --replay "$work/fast.vxc" --speed 1000 --seconds 3 > "$work/demo-fast.out" 2> "$work/demo-fast.err" || rc=$?
[ "$rc" = 0 ] || fail "demo.sh --speed 1000: exit $rc: $(tail -n 3 "$work/demo-fast.err")"
# The rate told at the start: a warning against the drain rate measured on
# this machine, or that none has been measured.
grep -q "^== .*packets/s recorded x speed 1000 = " "$work/demo-fast.err" ||
  fail "demo.sh --speed 1000: no rate told: $(grep '^==' "$work/demo-fast.err")"
unload="$(grep '^unload ' "$VXL_DEMO_DIR/replay.driver.log" | tail -n1)"
value() { sed -n "s/.* $1=\([0-9]*\).*/\1/p" <<<"$unload"; }
passed="$(value station_packets)"; read="$(value packets_read)"; lost="$(value lost)"; pending="$(value pending)"
[ -n "$passed" ] && [ -n "$read" ] && [ -n "$lost" ] && [ -n "$pending" ] || fail "driver log: '$unload'"
[ "$lost" -gt 0 ] || fail "speed 1000: the card's FIFO lost nothing: $unload"
[ "$lost" = $((passed - read - pending)) ] ||
  fail "speed 1000: lost $lost, but $passed passed - $read read - $pending pending = $((passed - read - pending))"
grep -q "^== the card's FIFO lost $lost packets" "$work/demo-fast.err" ||
  fail "demo.sh --speed 1000: the report does not tell the card's $lost: $(grep "FIFO" "$work/demo-fast.err")"
echo "ok: demo.sh --speed 1000: rate told; the card's FIFO lost $lost of $passed packets ($read read, $pending left), as the demo told"

# 5. Whole trading days, in constant memory (the release tools of
# scripts/capture-release.sh: without sanitizers, whose shadow memory would
# not fit the limit either).
records="$(python3 scripts/make-capture.py "$work/day.vxc" --megabytes 64)"
summary="$(ulimit -v 60000; build/capture-release/bin/vxlcap-info "$work/day.vxc")" || fail "vxlcap-info on 64 MB"
grep -q "^packets $records (300.0/s)" <<<"$summary" || fail "64 MB: $(grep '^packets' <<<"$summary"), expected $records"
grep -q "^closed cleanly at .*: packets $records," <<<"$summary" || fail "64 MB: $(grep -i clos <<<"$summary")"
played="$(ulimit -v 60000; build/capture-release/bin/replay_count "$work/day.vxc")" || fail "replay of 64 MB"
[ "$played" = "read $records lost 0 out_of_order 0" ] || fail "replay of 64 MB: $played, expected $records records"
rm -f "$work/day.vxc"
echo "ok: 64 MB capture in 60 MB of address space: summarised and replayed, $records records"

# 6. VxlCap's warnings.
rm -f "$WINEPREFIX/drive_c/windows/vxlrcv6.ini"
(cd "$bin" && "$root/scripts/wine-run.sh" VxlCap.exe --seconds 1 "Z:$work/noini.vxc") > /dev/null 2> "$work/noini.err" ||
  fail "VxlCap without vxlrcv6.ini: exit $?"
tr -d '\r' < "$work/noini.err" | grep -q '^warning: .*vxlrcv6.ini is absent: the library.s defaults are used' ||
  fail "no warning without vxlrcv6.ini: $(cat "$work/noini.err")"
echo "ok: VxlCap warns without vxlrcv6.ini"
CHANNEL=41 write_ini 736 10 1 "${demo_entries[@]}"
rc=0
(cd "$bin" && "$root/scripts/wine-run.sh" VxlCap.exe --seconds 11 "Z:$work/silent.vxc") > "$work/silent.out" \
  2> "$work/silent.err" || rc=$?
[ "$rc" = 0 ] || fail "VxlCap on an empty channel: exit $rc"
tr -d '\r' < "$work/silent.err" | grep -q '^warning: nothing received in the first 10 s: wrong channel or magazine' ||
  fail "no warning on an empty channel: $(cat "$work/silent.err")"
[ "$(captured "$work/silent.out")" = 0 ] || fail "empty channel: $(tr '\r' '\n' < "$work/silent.out" | tail -n1)"
echo "ok: VxlCap warns when nothing arrives in 10 s"

# 7. A full disk: a 40 KB file-size limit for VxlCap (the Wine server runs
# outside it, so that only the capture's writes meet it).
write_ini 736 10 1 "${demo_entries[@]}"
wineserver -p
rc=0
(trap '' XFSZ; ulimit -f 40; cd "$bin" && "$root/scripts/wine-run.sh" VxlCap.exe --seconds 10 "Z:$work/full.vxc") > "$work/full.out" 2> "$work/full.err" || rc=$?
[ "$rc" = 5 ] || fail "full disk: exit $rc: $(cat "$work/full.err")"
k="$(captured "$work/full.out")"
[ -n "$k" ] && [ "$(stat -c %s "$work/full.vxc")" = $((256 + k * 49)) ] ||
  fail "full disk: the file ($(stat -c %s "$work/full.vxc") bytes) is not the $k records the closing line counts"
tr -d '\r' < "$work/full.err" | grep -q "^error: writing Z:$work/full.vxc failed (disk full?); the file holds the first $k of the [0-9]* packets read, without a closing record$" ||
  fail "full disk: $(tr -d '\r' < "$work/full.err" | grep error)"
"$info" "$work/full.vxc" > "$work/full.summary"
grep -q "^packets $k " "$work/full.summary" && grep -q '^no closing record: the capture was cut off' "$work/full.summary" ||
  fail "full disk: $(grep -E '^packets|clos' "$work/full.summary")"
echo "ok: full disk: exit 5, $k whole records, no closing record"
