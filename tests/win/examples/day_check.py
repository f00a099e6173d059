#!/usr/bin/env python3
"""Reads the quote terminal's day file with the reader of docs/day-files.md
(taken from the page itself) and checks it against the run's records.

    day_check.py DAYFILE RECORDS [--closed]

First the reader on the page's worked example; then the file: whole, of the
day on the broadcast clock, and holding exactly what the records give (read
by board_model.py, on its own): every stock the terminal held with its last
row and its last day record, each index with its minutes.
"""
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import board_model  # noqa: E402

page = open(os.path.join(here, "../../../docs/day-files.md"), encoding="utf-8").read()
reader = re.search(r"<!-- reader -->\n```python\n(.*?)```", page, re.S).group(1)
scope = {}
exec(reader, scope)
read_day_file = scope["read_day_file"]

failures = []
worked = re.search(r"Worked example \(tabs shown as `→`\):\n\n```\n(.*?)```", page, re.S).group(1)
path = os.environ.get("TMPDIR", "/tmp") + "/day-files-worked-%d.day" % os.getpid()
open(path, "wb").write(worked.replace("→", "\t").replace("\n", "\r\n").encode("gbk"))
got = read_day_file(path)
os.unlink(path)
if not got or got[0][("沪A", "600015")]["last"] != 11350 or got[1][0]["minutes"][1] != (135602, 9840) \
        or got[2] != ("19980610", "150012", True) or not got[0][("沪A", "600885")]["halted"]:
    failures.append("the page's reader on its worked example: %r" % (got,))

day_path, records_path = sys.argv[1], sys.argv[2]
closed = "--closed" in sys.argv[3:]
got = read_day_file(day_path)
if got is None:
    print("FAILED: %s is not whole" % day_path)
    sys.exit(1)
stocks, indices, head = got
want = board_model.model(board_model.read_records(records_path))
if head[0] != os.path.basename(day_path)[:8] or (want["clock"] and want["clock"][:10].replace("-", "") != head[0]):
    failures.append("head %s: not the day of the file's name / the last clock %s" % (head, want["clock"]))
if closed and not head[2]:
    failures.append("the day is not marked close: %s" % (head,))
fx = board_model.fixed
for market, code, *cells in want["rows"]:
    s = stocks.get((market, code))
    if s is None:
        failures.append("%s %s: not in the day file" % (market, code))
        continue
    if s["name"] != cells[0] or fx(s["previous_close"], 3) != cells[1]:
        failures.append("%s: %s, the records give %s" % (code, s, cells))
    elif cells[2] == "停牌":
        if not s["halted"] or s["high"] or s["low"]:
            failures.append("%s: halted in the records, the file has %s" % (code, s))
    elif (fx(s["last"], 3), fx(s["high"], 3), fx(s["low"], 3)) != (cells[2], cells[5], cells[6]):
        failures.append("%s: last/high/low %s, the records give %s" % (code, s, cells))
    d = want["days"].get((market, code), dict(open=0, volume=0, turnover=0))
    if (s["open"], s["volume"], s["turnover"]) != (d["open"], d["volume"], d["turnover"]):
        failures.append("%s: open/volume/turnover %s, the day records give %s" % (code, s, d))
if len(stocks) != len(want["rows"]):
    failures.append("%d stocks in the file, the records give %d" % (len(stocks), len(want["rows"])))
for m in (0, 1):
    if want["index"][m] is None:
        continue
    x = indices.get(m)
    if x is None or (x["value"], x["previous_close"]) != want["index"][m]:
        failures.append("index %d: %s, the records give %s" % (m, x, want["index"][m]))
    elif x["minutes"] != want["index_minutes"][m]:
        failures.append("index %d: %d minutes in the file, the records give %d" % (
            m, len(x["minutes"]), len(want["index_minutes"][m])))
for f in failures[:10]:
    print("FAILED: " + f)
if failures:
    sys.exit(1)
print("ok: %s read back by the page's reader: %d stocks, %d+%d minutes, %s, as the records give" % (
    os.path.basename(day_path), len(stocks), len(indices.get(0, {}).get("minutes", {})),
    len(indices.get(1, {}).get("minutes", {})), "closed" if head[2] else "intraday"))
