#!/usr/bin/env bash
# vxlcap-info.exe under Wine on captures made here by hand (the layout of
# the capture format's documentation, written with Python's struct): the
# header's texts in UTF-8 as RcvExample writes under Wine, and with
# --encoding gbk in code page 936 byte for byte (a Windows 9x console's
# default); the counts and the time stamps worked out below, the hex text,
# and its refusals.
set -euo pipefail
bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
. "$root/tests/win/support/wine_case.sh"
fail=0
ok() { echo "ok: $*"; }
bad() { echo "FAILED: $*"; fail=1; }

# Ten packets, 100 ms apart, record 4 (the fourth) stamped 10^15 us (more
# than a day ahead: damage), a silence of 2.5 s before the last, a repeat of
# packet 2 as record 3, record 6 without the marker; then the closing
# record. Station 测试台 and place 上海 in GBK.
python3 - "$work/c.vxc" <<'PY'
import struct, sys
h = bytearray(256)
h[0:8] = b"VXLCAP\x1a\x00"
struct.pack_into("<HHHH", h, 8, 1, 256, 49, 736)
struct.pack_into("<iiiiiIQ", h, 16, 10, 1, 3, 40, 0x21, 2, 1766000000 * 1000000)
struct.pack_into("<HhI", h, 48, 1, 480, 100)
h[56] = 1
h[64:64 + 6] = b"VxlCap"
for at, text in ((128, "测试台"), (192, "上海")):
    b = text.encode("gbk")
    h[at:at + len(b)] = b
offsets = [0, 100000, 200000, 10**15, 300000, 400000, 500000, 600000, 700000, 3200000]
out = bytearray(h)
for i, us in enumerate(offsets):
    p = bytearray(41)
    p[0] = 0xDF if i != 5 else 0x55
    p[1] = 2 if i == 2 else i + 1
    out += struct.pack("<Q", us) + p
out += b"\xff" * 8 + struct.pack("<BQQQQ", 1, 10, 0, 2**64 - 1, 3300000) + bytes(8)
open(sys.argv[1], "wb").write(out)
PY

(cd "$bin" && "$root/scripts/wine-run.sh" vxlcap-info.exe "Z:$work/c.vxc") > "$work/out" 2> "$work/err" || bad "summary: exit $?: $(own_lines "$work/err")"
own_lines "$work/out" | tr -d '\r' > "$work/summary"
station="$(printf 'station "%s", place "%s"; written by VxlCap on ?; time zone UTC+08:00; performance counter, resolution 100 ns' '测试台' '上海')"
expect() { # what, exact line
  if grep -qxF -- "$2" "$work/summary"; then ok "$1: $2"; else bad "$1: no line '$2' in: $(cat "$work/summary")"; fi
}
expect "texts in UTF-8 under Wine" "$station"
expect "start and duration (the latest offset but the damaged one)" "start 2025-12-17 19:33:20.000 UTC, duration 3.200 s"
expect "packets" "packets 10 (3.1/s), repeats 1, marker errors 1"
expect "the silence" "gap of 2.500 s before 3.200 s"
expect "rising apart from the damage" "time stamps: rising"
expect "the damaged stamp" "damaged time stamps (ahead of the stamps on both sides, or more than a day ahead): 1, the first at record 4: 1000000000.000000 s after 0.200000 s (not in the duration, no gap; the replay plays each one TV line after the packet before)"
expect "the end" "closed cleanly at 3.300 s: packets 10, cut short 0, lost in the card's FIFO unknown"

# --encoding gbk: the texts as the capture holds them (the expected line
# converted from this script's UTF-8).
(cd "$bin" && "$root/scripts/wine-run.sh" vxlcap-info.exe --encoding gbk "Z:$work/c.vxc") > "$work/out" 2> "$work/err" || bad "--encoding gbk: exit $?"
own_lines "$work/out" | tr -d '\r' > "$work/summary"
expect "texts in code page 936 with --encoding gbk" "$(iconv -f UTF-8 -t GBK <<<"$station")"

# A quote, a control byte and a lone lead byte show as \xNN in both
# encodings, as in the Linux tool; 测 as UTF-8 or as held.
python3 - "$work/t.vxc" <<'PY'
import struct, sys
h = bytearray(256)
h[0:8] = b"VXLCAP\x1a\x00"
struct.pack_into("<HHHH", h, 8, 1, 256, 49, 736)
struct.pack_into("<H", h, 48, 1)
t = b'A"\x01' + "测".encode("gbk") + b"\x81"
h[128:128 + len(t)] = t
open(sys.argv[1], "wb").write(h)
PY
for encoding in utf8 gbk; do
  (cd "$bin" && "$root/scripts/wine-run.sh" vxlcap-info.exe --encoding $encoding "Z:$work/t.vxc") > "$work/out" 2> "$work/err" || bad "escapes: exit $?"
  want="$(printf 'station "A\\x22\\x01%s\\x81", place ""' 测)"
  [ $encoding = gbk ] && want="$(iconv -f UTF-8 -t GBK <<<"$want")"
  line="$(own_lines "$work/out" | tr -d '\r' | sed -n 2p | cut -d';' -f1)"
  [ "$line" = "$want" ] && ok "escapes, --encoding $encoding" || bad "escapes, --encoding $encoding: $line"
done

# Stamps told by their neighbours, as the Linux tool tells them: bit 33
# flipped in record 3 (back on the old time after it: damage); after 100 s
# and a step back to 50 s, 50 s + a day + 20 s (a gap of 86,370 s from the
# latest stamp, 100 s; from the one before it would be damage); a silence
# of exactly 1 s (none listed) and one of 1 s + 1 us.
python3 - "$work/s.vxc" <<'PY'
import struct, sys
h = bytearray(64)
h[0:8] = b"VXLCAP\x1a\x00"
struct.pack_into("<HHHH", h, 8, 1, 64, 49, 736)
day = 86400 * 10**6
offsets = [0, 10000, 20000 | 1 << 33, 30000, 100 * 10**6, 50 * 10**6, 70 * 10**6 + day, 71 * 10**6 + day,
           72 * 10**6 + day + 1]
out = bytearray(h)
for i, us in enumerate(offsets):
    out += struct.pack("<Q", us) + bytes([0xDF, i + 1]) + bytes(39)
open(sys.argv[1], "wb").write(out)
PY
(cd "$bin" && "$root/scripts/wine-run.sh" vxlcap-info.exe "Z:$work/s.vxc") > "$work/out" 2> "$work/err" || bad "stamps: exit $?"
own_lines "$work/out" | tr -d '\r' > "$work/summary"
expect "a stamp that jumps and comes back" "damaged time stamps (ahead of the stamps on both sides, or more than a day ahead): 1, the first at record 3: 8589.954592 s after 0.010000 s (not in the duration, no gap; the replay plays each one TV line after the packet before)"
expect "the first gap" "gap of 99.970 s before 100.000 s"
expect "a jump measured from the latest stamp" "gap of 86370.000 s before 86470.000 s"
expect "a silence of 1 s and a microsecond" "gap of 1.000 s before 86472.000 s"
[ "$(grep -c '^gap of' "$work/summary")" = 3 ] && ok "three gaps, none of exactly 1 s" || bad "gaps: $(grep '^gap of' "$work/summary")"
expect "the step back" "time stamps: 1 steps back (largest 50.000000 s), 0 equal to the one before"

(cd "$bin" && "$root/scripts/wine-run.sh" vxlcap-info.exe --to-hex "Z:$work/c.vxc" "Z:$work/c.txt") > "$work/out" 2> "$work/err" || bad "--to-hex: exit $?"
line7="DF 07$(printf ' 00%.0s' $(seq 39))  # +0.500000"
if [ "$(grep -vc '^#' "$work/c.txt")" = 10 ] && tr -d '\r' < "$work/c.txt" | grep -qxF "$line7"; then
  ok "--to-hex: 10 lines, the seventh $line7"
else
  bad "--to-hex: $(head -c 600 "$work/c.txt")"
fi

refuse() { # what, file, stderr line
  local rc=0
  (cd "$bin" && "$root/scripts/wine-run.sh" vxlcap-info.exe "$2") > "$work/out" 2> "$work/err" || rc=$?
  local line; line="$(own_lines "$work/err" | tr -d '\r' | head -n1)"
  if [ "$rc" = 1 ] && [ "$line" = "$3" ]; then ok "$1: exit 1: $line"; else bad "$1: exit $rc: $line"; fi
}
printf 'DF 02 49\n' > "$work/text.vxc"
head -c 30 "$work/c.vxc" > "$work/cut.vxc"
refuse "not a capture" "Z:$work/text.vxc" "vxlcap-info: Z:$work/text.vxc: not a capture file (wrong magic)"
refuse "a cut header" "Z:$work/cut.vxc" "vxlcap-info: Z:$work/cut.vxc: truncated header: 30 of 64 bytes"
# A later minor's header of 2000 bytes (more than any buffer of fixed size
# holds), cut at 1500.
python3 - "$work/long.vxc" <<'PY'
import struct, sys
h = bytearray(2000)
h[0:8] = b"VXLCAP\x1a\x00"
struct.pack_into("<HHHH", h, 8, 1, 2000, 49, 736)
struct.pack_into("<H", h, 48, 2)
open(sys.argv[1], "wb").write(h[:1500])
PY
refuse "a long header cut short" "Z:$work/long.vxc" "vxlcap-info: Z:$work/long.vxc: truncated header: 1500 of 2000 bytes"
refuse "a missing file" "Z:$work/none.vxc" "vxlcap-info: Z:$work/none.vxc: cannot read Z:$work/none.vxc"
exit $fail
