#!/usr/bin/env bash
# The example's text output encoding under Wine against the virtual card
# (Windows 98 mode, an X display of its own): the short messages' text as
# GBK bytes unchanged with --encoding gbk, as UTF-8 with --encoding utf8,
# and UTF-8 by default under Wine (although Wine in Windows 98 mode reports
# Windows 9x). The expected bytes are Python's own encodings of texts the
# default broadcast sends.
set -euo pipefail
bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
work="$WINEPREFIX.work"
rm -rf "$work"
mkdir -p "$work"
"$root/scripts/wine-prefix.sh" "$WINEPREFIX"

# vxlrcv6.ini as the setup program writes it: the card's defaults, the
# quotations and the short messages selected (its thirteen entries).
{
  printf '[Vexlor图文接收卡 VXL_CARD]\r\n'
  printf '口地址Port=736\r\n中断号IRQx=10\r\n杂志号Magazine=1\r\n频道号TVChannel=40\r\n地区号Region=3\r\n'
  printf '美元US$=333\r\n港币HK$=444\r\n帧  码FCODE=39\r\n[信息类登记 REGISTER_INFO]\r\n'
  i=1
  for v in 2,1 3,1 12,2 13,2 0,2 1,2 2,2 3,2 4,2 5,2 6,2 7,2 ""; do printf '信息类%d=%s\r\n' "$i" "$v"; i=$((i + 1)); done
} | iconv -f UTF-8 -t GBK > "$WINEPREFIX/drive_c/windows/vxlrcv6.ini"

for mode in gbk utf8 default; do
  args=(--seconds 4)
  [ "$mode" = default ] || args+=(--encoding "$mode")
  rc=0
  (cd "$bin" && "$root/scripts/wine-run.sh" RcvExample.exe "${args[@]}") > "$work/$mode.out" 2> "$work/$mode.err" || rc=$?
  [ "$rc" = 0 ] || { echo "FAILED: $mode: exit code $rc: $(cat "$work/$mode.err")"; exit 1; }
done

python3 - "$work" <<'PY'
import re, sys
work = sys.argv[1]
known = ["上证所：今日全天交易正常进行", "央行公布本周公开市场操作结果"]
fail = False
for mode, codec in (("gbk", "gbk"), ("utf8", "utf-8"), ("default", "utf-8")):
    data = open(f"{work}/{mode}.out", "rb").read()
    texts = re.findall(rb'^[0-9:.]+ [0-7],2 .*?"(.*)"\r?$', data, re.M)
    other = "utf-8" if codec == "gbk" else "gbk"
    bad = []
    for t in texts:
        try:
            t.decode(codec, errors="strict")
        except UnicodeDecodeError:
            bad.append(t)
    seen = [k for k in known if k.encode(codec) in texts]
    wrong = [k for k in known if k.encode(other) in texts]
    if not texts or bad or not seen or wrong:
        print(f"FAILED: {mode}: {len(texts)} short messages, {len(bad)} not {codec} (e.g. {bad[:1]}), "
              f"known texts as {codec}: {seen}, as {other}: {wrong}")
        fail = True
    else:
        print(f"ok: {mode}: {len(texts)} short messages as {codec}, among them {', '.join(seen)}")
sys.exit(1 if fail else 0)
PY
