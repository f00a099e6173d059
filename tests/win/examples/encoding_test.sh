#!/usr/bin/env bash
# The example's text output encoding under Wine against the virtual card
# (Windows 98 mode, an X display of its own): the short messages' text as
# GBK bytes unchanged with --encoding gbk, as UTF-8 with --encoding utf8,
# and UTF-8 by default under Wine (although Wine in Windows 98 mode reports
# Windows 9x). The expected bytes are Python's own encodings of texts the
# default broadcast sends. Quotation rows are decoded (code, name in the
# output's encoding, last, change, previous close): the row of 600217 of
# the classic carousel in cycles 0 to 7 reads as docs/broadcast.md's worked
# example gives its prices; with --raw they are the 30 payload bytes in hexadecimal.
set -euo pipefail
bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
. "$root/tests/win/support/wine_case.sh"
write_ini 736 10 1 "${demo_entries[@]}"
# The worked rows are the classic carousel's (docs/broadcast.md, "The
# classic carousel"), sent by name.
printf 'station = 40, 1, rate=300, ber=0.0001, broadcast=classic\n' > "$work/classic.conf"
export VXL_CARD_CONFIG="$work/classic.conf"

for mode in gbk utf8 default raw; do
  args=(--seconds 6)
  case "$mode" in
    default) ;;
    raw) args+=(--raw) ;;
    *) args+=(--encoding "$mode") ;;
  esac
  rc=0
  (cd "$bin" && "$root/scripts/wine-run.sh" RcvExample.exe "${args[@]}") > "$work/$mode.out" 2> "$work/$mode.err" || rc=$?
  [ "$rc" = 0 ] || { echo "FAILED: $mode: exit code $rc: $(own_lines "$work/$mode.err")"; exit 1; }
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

# 600217's previous close is 23.400; its last prices in cycles 0 to 7 (Aux)
# are the worked example's. Change and percent worked by hand.
worked = ["23.251  change -0.149 (-0.64%)", "23.400  change 0.000 (0.00%)", "23.559  change +0.159 (+0.68%)",
          "23.377  change -0.023 (-0.10%)", "23.199  change -0.201 (-0.86%)", "23.617  change +0.217 (+0.93%)",
          "23.561  change +0.161 (+0.69%)", "23.361  change -0.039 (-0.17%)"]
row = re.compile(rb'^[0-9:.]+ 2,1 +flags E aux +([0-9]+) seg +11 len 30 segm 0  (.*?)\r?$', re.M)
for mode, codec in (("gbk", "gbk"), ("utf8", "utf-8"), ("default", "utf-8")):
    data = open(f"{work}/{mode}.out", "rb").read()
    got = [(int(a), t) for a, t in row.findall(data) if int(a) < len(worked)]
    want = lambda a: ("600217 翠汀药业  last " + worked[a] + "  prev 23.400").encode(codec)
    bad = [(a, t) for a, t in got if t != want(a)]
    rows = re.findall(rb'^[0-9:.]+ (?:2,1|3,1|12,2|13,2) .*  ([0-9]{6}) .*  last [0-9]+\.[0-9]{3}  change ', data, re.M)
    if len(got) < 3 or bad or len(rows) < 20:
        print(f"FAILED: {mode}: 600217 in cycles 0-7: {len(got)} rows, wrong: {bad[:2]}; {len(rows)} decoded rows")
        fail = True
    else:
        print(f"ok: {mode}: {len(rows)} quotation rows decoded, 600217 in {len(got)} of cycles 0-7 as worked by hand")
data = open(f"{work}/raw.out", "rb").read()
raw = re.findall(rb'^[0-9:.]+ (?:2,1|3,1|12,2|13,2) .*segm 0  ((?:[0-9A-F]{2} ){29}[0-9A-F]{2})\r?$', data, re.M)
decoded = re.findall(rb'  last [0-9]', data)
if len(raw) < 20 or decoded:
    print(f"FAILED: --raw: {len(raw)} rows in hexadecimal, {len(decoded)} decoded")
    fail = True
else:
    print(f"ok: --raw: {len(raw)} quotation rows in hexadecimal")
sys.exit(1 if fail else 0)
PY
