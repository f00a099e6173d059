#!/usr/bin/env python3
"""Checks what RcvBoard's window showed against an independent reading of the
records of the same run.

    board_model.py [--fixture] DUMP RECORDS

DUMP is the board's --dump file (GBK text, tab-separated: what the window
shows); RECORDS the run's records as the library handed them over (--records:
57-byte InfoRecords, packed, little-endian). This model reads the records by
the default broadcast's layouts as docs/broadcast.md gives them, on its own:
for every stock the last quotation row received, for each index the last
index record and the trading minutes of its minute records, the broadcast
clock, the short messages and the notices joined from their parts. The board
must show exactly that: the same stocks in the same order, the same cells
(prices to 1/1000, change, change in percent to 1/100 rounded half away from
zero), as many chart points as minutes arrived, the records counted, and as
undecodable the records that do not read by those layouts.

With --fixture the run is of a station of a few good and damaged records
(board_packets.cpp), not the default broadcast: damaged records must have
come, and the default broadcast's 40 rows and minute data are not asked for.
"""
import struct
import sys

RECORD = struct.Struct("<BBBBIiiiB36s")
assert RECORD.size == 57

# (number, class) -> market label, in the board's order.
QUOTES = {(2, 1): "沪A", (3, 1): "深A", (18, 2): "沪B", (19, 2): "深B"}
MARKET_ORDER = ["沪A", "深A", "沪B", "深B"]
INDEX = {(33, 2): 0, (49, 2): 1}
MINUTE = {(34, 2): 0, (50, 2): 1}
INDEX_NAMES = ["上证综指", "深证成指"]
ROWS = 40  # the board's rows: the first 40 stocks to arrive
CLOCK = (0x10001, 5)

failures = []


def fail(message):
    failures.append(message)


def fixed(value, places, sign=False):
    """value in 1/10**places units, as text: 4353 -> "4.353"."""
    unit = 10 ** places
    text = "%d.%0*d" % (abs(value) // unit, places, abs(value) % unit)
    if value < 0:
        return "-" + text
    return ("+" + text) if sign and value > 0 else text


def percent_hundredths(change, base):
    """change / base in 1/100 %, rounded half away from zero, in integers."""
    q, r = divmod(abs(change) * 10000, base)
    if 2 * r >= base:
        q += 1
    return -q if change < 0 else q


def trading_minute(hhmm):
    h, m = int(hhmm[:2]), int(hhmm[2:])
    t = h * 60 + m
    if 570 <= t < 690:
        return t - 570
    if 780 <= t < 900:
        return 120 + t - 780
    return None


def read_records(path):
    data = open(path, "rb").read()
    if len(data) % RECORD.size:
        fail("records file: %d bytes, not a whole number of records" % len(data))
    records = []
    for at in range(0, len(data) - len(data) % RECORD.size, RECORD.size):
        flags, cls, _hi, segmented, number, aux, segment, length, plen, payload = RECORD.unpack_from(data, at)
        records.append(dict(flags=flags, cls=cls, segmented=segmented, number=number, aux=aux, segment=segment,
                            length=length, payload=payload[:min(plen, 36)]))
    return records


def model(records):
    quotes = {}  # (market, code) -> (segment, cells)
    index = [None, None]
    minutes = [set(), set()]
    minute_records = [0, 0]
    clock = None
    texts = set()  # ("短讯"|"公告", text)
    notices = {}
    undecodable = 0
    for r in records:
        item = (r["number"], r["cls"])
        p = r["payload"]
        if item in QUOTES:
            ok = len(p) >= 30 and p[:6].isdigit()
            if ok:
                prev, last, high, low = struct.unpack_from("<4I", p, 14)
                ok = all(0 < v <= 0x7FFFFFFF for v in (prev, last, high, low)) and low <= last <= high
            if not ok:
                undecodable += 1
                continue
            name = p[6:14].split(b"\0")[0].decode("gbk")
            change = last - prev
            cells = [p[:6].decode(), name, fixed(prev, 3), fixed(last, 3), fixed(change, 3, True),
                     fixed(percent_hundredths(change, prev), 2, True) + "%", fixed(high, 3), fixed(low, 3)]
            key = (QUOTES[item], cells[0])
            if key not in quotes and len(quotes) == ROWS:
                continue  # the board is full: the first stocks stay
            segment = quotes[key][0] if key in quotes else r["segment"]
            quotes[key] = (segment, cells)
        elif item in INDEX:
            value, prev = struct.unpack_from("<2I", p, 0) if len(p) >= 16 else (0, 0)
            if not value or not prev:
                undecodable += 1
                continue
            index[INDEX[item]] = (value, prev)
        elif item in MINUTE:
            m = trading_minute(p[:4].decode("ascii")) if len(p) >= 12 and p[:4].isdigit() else None
            if m is None or (r["segment"] >= 0 and r["segment"] != m) or struct.unpack_from("<I", p, 4)[0] == 0:
                undecodable += 1
                continue
            minute_records[MINUTE[item]] += 1
            minutes[MINUTE[item]].add(m)
        elif item == CLOCK:
            t = p[:15].decode("latin-1")
            ok = len(p) >= 15 and (t[:8] + t[9:]).isdigit() and t[8] == " "
            if not ok or not (1 <= int(t[4:6]) <= 12 and 1 <= int(t[6:8]) <= 31 and int(t[9:11]) < 24
                              and int(t[11:13]) < 60 and int(t[13:15]) < 60):
                undecodable += 1
                continue
            clock = "%s-%s-%s %s:%s:%s" % (t[0:4], t[4:6], t[6:8], t[9:11], t[11:13], t[13:15])
        elif r["cls"] in (4, 5):
            text = p.split(b"\0")[0]
            if r["segment"] == 0 and r["segmented"] == 0:
                texts.add(("公告", text.decode("gbk")))
                continue
            n = notices.get(item)
            if r["segment"] == 0:
                n = notices[item] = {"next": 0, "text": b""}
            if n is None or n["next"] != r["segment"]:
                notices.pop(item, None)
                continue
            n["text"] += text
            n["next"] += 1
            if r["segmented"] == 0:
                texts.add(("公告", n["text"].decode("gbk")))
                del notices[item]
        elif r["cls"] == 2 and r["number"] <= 7:
            texts.add(("短讯", p.split(b"\0")[0].decode("gbk")))
    # Rows by market, then row number (Segment), then arrival: the board
    # puts a new stock after every row of its market whose number is not above its own.
    order = {key: i for i, key in enumerate(quotes)}
    rows = sorted(quotes.items(), key=lambda kv: (MARKET_ORDER.index(kv[0][0]), kv[1][0], order[kv[0]]))
    return dict(rows=[[k[0]] + v[1] for k, v in rows], index=index, minutes=minutes,
                minute_records=minute_records, clock=clock, texts=texts, undecodable=undecodable,
                records=len(records))


def read_dump(path):
    lines = open(path, "rb").read().decode("gbk").replace("\r", "").split("\n")
    dump = {}
    for line in lines:
        if line:
            kind, _, rest = line.partition("\t")
            dump.setdefault(kind, []).append(rest.split("\t"))
    return dump


def main():
    args = sys.argv[1:]
    fixture = args[:1] == ["--fixture"]
    if fixture:
        args = args[1:]
    dump = read_dump(args[0])
    want = model(read_records(args[1]))
    if want["records"] < (20 if fixture else 100):
        fail("only %d records in the run" % want["records"])
    if fixture and want["undecodable"] == 0:
        fail("no damaged record in the run")

    title = dump.get("title", [[""]])[0][0]
    if "RcvBoard" not in title or "默认广播" not in title:
        fail("title %r does not say the board reads the default broadcast's layout" % title)

    rows = [r for r in dump.get("row", [])]
    if rows != want["rows"]:
        shown = {tuple(r[:2]): r for r in rows}
        for w in want["rows"]:
            got = shown.get(tuple(w[:2]))
            if got != w:
                fail("row %s: window shows %s, the records give %s" % (w[1], got, w))
        if len(rows) != len(want["rows"]) or not failures:
            fail("rows: window shows %d (%s), the records give %d (%s)" % (
                len(rows), [r[1] for r in rows], len(want["rows"]), [w[1] for w in want["rows"]]))
    # The default broadcast's 830 stocks fill the board's 40 rows at once.
    if not fixture and len(want["rows"]) != ROWS:
        fail("the records fill %d rows, not the board's %d" % (len(want["rows"]), ROWS))

    for m, line in enumerate(dump.get("index", [])):
        text, points, minute_records = line
        v = want["index"][m]
        if v is None:
            expected = INDEX_NAMES[m] + " --"
        else:
            change = v[0] - v[1]
            expected = "%s %s %s %s%%" % (INDEX_NAMES[m], fixed(v[0], 2), fixed(change, 2, True),
                                         fixed(percent_hundredths(change, v[1]), 2, True))
        if text != expected:
            fail("index %d: window shows %r, the records give %r" % (m, text, expected))
        if points != "points %d" % len(want["minutes"][m]):
            fail("chart %d: %s, the records hold %d minutes" % (m, points, len(want["minutes"][m])))
        if minute_records != "minute_records %d" % want["minute_records"][m]:
            fail("chart %d: %s, the records hold %d minute records" % (m, minute_records,
                                                                     want["minute_records"][m]))
        if want["minute_records"][m] == 0 and not fixture:
            fail("chart %d: no minute records in the run" % m)
    if len(dump.get("index", [])) != 2:
        fail("the dump has %d index lines, not 2" % len(dump.get("index", [])))

    clock = dump.get("clock", [[""]])[0][0]
    if clock != want["clock"]:
        fail("clock: window shows %r, the last clock record gives %r" % (clock, want["clock"]))

    listed = [m[0] for m in dump.get("message", [])]
    shown = set()
    for line in listed:
        parts = line.split("  ", 1)
        kind, _, text = parts[1].partition(" ") if len(parts) == 2 else ("", "", "")
        if (kind, text) in shown:
            fail("message listed twice: %r" % line)
        shown.add((kind, text))
    if shown != want["texts"]:
        fail("messages: window lists %s, the records give %s" % (
            sorted(shown - want["texts"]), sorted(want["texts"] - shown)))

    status = dump.get("status", [[""]])[0][0]
    for field, value in (("记录", want["records"]), ("无法解码", want["undecodable"])):
        if (" %s %d " % (field, value)) not in " " + status + " ":
            fail("status %r: %s is not %d" % (status, field, value))

    if failures:
        for f in failures:
            print("FAILED: " + f)
        return 1
    print("ok: %d rows, %d+%d chart points, %d messages, clock %s, %d records (%d undecodable) match the records' "
          "own reading" % (len(rows), len(want["minutes"][0]), len(want["minutes"][1]), len(shown), clock,
                           want["records"], want["undecodable"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
