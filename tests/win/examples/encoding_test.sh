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
. "$root/tests/win/support/wine_case.sh"
write_ini 736 10 1 "${demo_entries[@]}"

for mode in gbk utf8 default; do
  args=(--seconds 4)
  [ "$mode" = default ] || args+=(--encoding "$mode")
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
sys.exit(1 if fail else 0)
PY
