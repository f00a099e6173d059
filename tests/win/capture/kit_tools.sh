#!/usr/bin/env bash
# The capture tools of the developer kit, from its zip alone: a capture made
# with the kit's VxlCap.exe --station 测试台 under wine/run.sh shows its
# station right in the Linux tools/vxlcap-info (UTF-8) and in
# bin/vxlcap-info.exe under wine/run.sh (UTF-8, and with --encoding gbk
# code page 936, the bytes the capture holds); a capture with a run of damaged time stamps plays to its
# end through the virtual card at its recorded timing, told once.
#
# usage: kit_tools.sh KIT.zip
set -euo pipefail
zip="$1"
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix"
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail=0
ok() { echo "ok: $*"; }
bad() { echo "FAILED: $*"; fail=1; }

(cd "$work" && unzip -q "$zip")
kit="$(echo "$work"/vxlrcv-kit-*)"
for f in bin/vxlcap-info.exe tools/vxlcap-info tools/src/vxlcap_info_win.cpp tools/src/format/capture_format.h \
  tools/src/receiver/packets/packet_marker.h; do
  [ -e "$kit/$f" ] || bad "the kit lacks $f"
done

# A capture with the station and place given in UTF-8 on the command line:
# Wine hands the program code page 936, as a Chinese Windows would.
rc=0
(cd "$kit" && wine/run.sh bin/VxlCap.exe --seconds 2 --station 测试台 --place 上海 "Z:$work/station.vxc") \
  > "$work/cap.out" 2> "$work/cap.err" || rc=$?
[ "$rc" = 0 ] || bad "VxlCap: exit $rc: $(tail -n 3 "$work/cap.err")"
# The header's station field as written, byte for byte (offset 128, 64 bytes).
held="$(od -An -tx1 -j 128 -N 9 "$work/station.vxc" | tr -d ' \n')"
[ "$held" = "b2e2cad4cca8000000" ] || bad "VxlCap wrote the station as $held, not 测试台 in GBK (B2E2 CAD4 CCA8)"

line="$("$kit/tools/vxlcap-info" "$work/station.vxc" | sed -n 2p)"
case "$line" in
  'station "测试台", place "上海"; '*) ok "tools/vxlcap-info: $line" ;;
  *) bad "tools/vxlcap-info: $line" ;;
esac
# bin/vxlcap-info.exe writes UTF-8 under Wine, as RcvExample does; GBK
# with --encoding gbk (a Windows 9x console's default).
(cd "$kit" && wine/run.sh bin/vxlcap-info.exe "Z:$work/station.vxc") > "$work/info.out" 2> "$work/info.err" ||
  bad "bin/vxlcap-info.exe: exit $?: $(tail -n 2 "$work/info.err")"
line="$(sed -n 2p "$work/info.out" | tr -d '\r')"
case "$line" in
  'station "测试台", place "上海"; '*) ok "bin/vxlcap-info.exe: $line" ;;
  *) bad "bin/vxlcap-info.exe: $line" ;;
esac
(cd "$kit" && wine/run.sh bin/vxlcap-info.exe --encoding gbk "Z:$work/station.vxc") > "$work/info.out" 2> "$work/info.err" ||
  bad "bin/vxlcap-info.exe --encoding gbk: exit $?: $(tail -n 2 "$work/info.err")"
gbk="$(printf 'station "%s", place "%s"; ' 测试台 上海 | iconv -f UTF-8 -t GBK | od -An -tx1 | tr -d ' \n')"
shown="$(sed -n 2p "$work/info.out" | head -c 32 | od -An -tx1 | tr -d ' \n')"
[ "$shown" = "$gbk" ] && ok "bin/vxlcap-info.exe --encoding gbk: the station line in code page 936, as held" ||
  bad "bin/vxlcap-info.exe --encoding gbk: station line $shown, expected $gbk"

# 3 s of 100 packets a second, records 101 to 150 overwritten with bytes of
# a seeded generator (their stamps steps back or far ahead), played at
# speed 1 through the example in a run of 15 s: every packet is read (a
# stalled replay stops at record 100), and the first step is told once.
python3 - "$work/damaged.vxc" <<'PY'
import random, struct, sys
h = bytearray(256)
h[0:8] = b"VXLCAP\x1a\x00"
struct.pack_into("<HHHH", h, 8, 1, 256, 49, 736)
struct.pack_into("<iiiiiIQ", h, 16, 10, 1, 3, 40, 0x21, 2, 1766000000 * 1000000)
struct.pack_into("<H", h, 48, 1)
rng = random.Random(29)
out = bytearray(h)
for i in range(300):
    rec = struct.pack("<Q", i * 10000) + bytes([0xDF]) + struct.pack("<I", i) + bytes(36)
    if 100 <= i < 150:
        rec = bytes([0x55]) + bytes(rng.getrandbits(8) for _ in range(48))  # never a control record
    out += rec
open(sys.argv[1], "wb").write(out)
PY
printf 'station = 40, 1, capture=%s, speed=1\n' "$work/damaged.vxc" > "$work/damaged.conf"
rc=0
(cd "$kit" && VXL_CARD_CONFIG="$work/damaged.conf" VXL_DRIVER_LOG="$work/damaged.log" \
   wine/run.sh bin/RcvExample.exe --seconds 15) > "$work/play.out" 2> "$work/play.err" || rc=$?
[ "$rc" = 0 ] || bad "RcvExample on the damaged capture: exit $rc"
read_="$(tr -d '\r' < "$work/damaged.log" | sed -n 's/^unload .* packets_read=\([0-9]*\).*/\1/p')"
[ "$read_" = 300 ] && ok "the damaged capture played to its end: 300 packets read" ||
  bad "the damaged capture: ${read_:-no} packets read of 300"
warnings="$(grep -c '^vxlrcv.vxd: warning: ' "$work/play.err" || true)"
first="$(grep '^vxlrcv.vxd: warning: ' "$work/play.err" | head -n1)"
case "$first" in
  "vxlrcv.vxd: warning: the capture's record 101 is stamped "*" of the record before it: "*) ;;
  *) bad "the warning: $first" ;;
esac
grep -q "the 0.990000 s of the record before it" <<<"$first" || bad "the warning names not 0.99 s: $first"
[ "$warnings" = 1 ] && ok "told once: $first" || bad "$warnings warnings: $(grep warning "$work/play.err")"
exit $fail
