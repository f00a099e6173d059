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
come, and the default broadcast's many rows and minute data are not asked for.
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
DAY = {(529, 3): 0, (785, 3): 1}
BOOK = {(530, 3): 0, (786, 3): 1}
INDEX_NAMES = ["上证综指", "深证成指"]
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


def gbk_text(b, split=False):
    """b is GBK text without control bytes; with split, a lone lead byte may end it."""
    i = 0
    while i < len(b):
        c = b[i]
        if c < 0x80:
            if c < 0x20 or c == 0x7F:
                return False
            i += 1
            continue
        if c in (0x80, 0xFF):
            return False
        if i + 1 >= len(b):
            return split and 0x81 <= c <= 0xFE
        t = b[i + 1]
        if t < 0x40 or t in (0x7F, 0xFF):
            return False
        i += 2
    return True


CODE_FIRST = {"沪A": "6", "深A": "03", "沪B": "9", "深B": "2"}


def percent_text(change, base):
    if abs(change) // base > 20000:
        return "-超限" if change < 0 else "+超限"
    return fixed(percent_hundredths(change, base), 2, True) + "%"


def read_quotation(market, p):
    """The row's cells, or None for a record that cannot be a row of the market."""
    if len(p) != 30 or not p[:6].isdigit() or chr(p[0]) not in CODE_FIRST[market]:
        return None
    raw = p[6:14]
    name = raw.split(b"\0")[0]
    if any(raw[len(name):]):
        return None
    name = name.rstrip(b" ")
    if not name or not gbk_text(name):
        return None
    prev, last, high, low = struct.unpack_from("<4I", p, 14)
    if prev == 0 or max(prev, last, high, low) > 0x7FFFFFFF:
        return None
    code = p[:6].decode()
    if last == high == low == 0:
        return [code, name.decode("gbk"), fixed(prev, 3), "停牌", "--", "--", "--", "--"]
    if last == 0 or low == 0 or not low <= last <= high:
        return None
    change = last - prev
    return [code, name.decode("gbk"), fixed(prev, 3), fixed(last, 3), fixed(change, 3, True),
            percent_text(change, prev), fixed(high, 3), fixed(low, 3)]


def within_fifth(value, base):
    return abs(value - base) <= base // 5


def model(records):
    """What the terminal holds after these records, read by the layouts and the
    rules of docs/broadcast.md and the guide: a record that cannot belong to its
    item is undecodable; a new code, another name for a code, another previous
    close of an index and a new text of a message slot show once a second
    agreeing record confirms them (until then they are held)."""
    rows = {}          # (market, code) -> cells
    new_codes = {}     # (market, code) -> name seen once
    other_name = {}    # (market, code) -> another name seen once
    index = [None, None]
    pending_close = [None, None]
    minutes = [set(), set()]
    index_minutes = [{}, {}]
    minute_records = [0, 0]
    clock = None
    slots = {}         # (number, class, segment) -> [shown, pending, order]
    order = [0]
    notices = {}
    undecodable = 0
    held = 0
    day_records = {}   # (market, code) -> the last day record's open, volume, turnover

    def message(slot, kind, text):
        nonlocal held
        s = slots.setdefault(slot, [None, None, 0, kind])
        if s[0] == text:
            s[1] = None
            return
        if s[1] != text:
            s[1] = text
            held += 1
            return
        s[0], s[1] = text, None
        order[0] += 1
        s[2] = order[0]

    for r in records:
        item = (r["number"], r["cls"])
        p = r["payload"]
        if item in QUOTES:
            market = QUOTES[item]
            cells = read_quotation(market, p)
            if cells is None:
                undecodable += 1
                continue
            key = (market, cells[0])
            if key not in rows:
                if key not in new_codes or new_codes[key][1] != cells[1]:
                    new_codes[key] = cells
                    held += 1
                    continue
                del new_codes[key]
            elif rows[key][1] != cells[1]:
                if other_name.get(key) != cells[1]:
                    other_name[key] = cells[1]
                    held += 1
                    continue
            other_name.pop(key, None)
            rows[key] = cells
        elif item in DAY or item in BOOK:
            # A stock's day or book record: its code of its exchange; it
            # confirms a code seen once in a quotation row.
            code = p[:6].decode("latin-1") if len(p) == 22 else ""
            market = {"6": "沪A", "0": "深A", "3": "深A", "9": "沪B", "2": "深B"}.get(code[:1])
            ok = code.isdigit() and market is not None and (market in ("沪A", "沪B")) == ((DAY.get(item, BOOK.get(item))) == 0)
            if ok:
                v = struct.unpack_from("<4I", p, 6)
                ok = v[0] <= 0x7FFFFFFF and (item in DAY or (v[2] <= 0x7FFFFFFF and not (v[0] and v[2] and v[0] > v[2])))
            if not ok:
                undecodable += 1
                continue
            key = (market, code)
            if key not in rows:
                if key in new_codes:
                    rows[key] = new_codes.pop(key)
                else:
                    held += 1
                    continue
            if item in DAY:
                day_records[key] = dict(open=v[0], volume=v[1], turnover=v[2])
        elif item in INDEX:
            m = INDEX[item]
            value, prev = struct.unpack_from("<2I", p, 0) if len(p) == 16 else (0, 0)
            if not value or not prev or max(value, prev) > 0x7FFFFFFF or not within_fifth(value, prev):
                undecodable += 1
                continue
            if index[m] is not None and index[m][1] != prev:
                if pending_close[m] != prev:
                    pending_close[m] = prev
                    held += 1
                    continue
                minutes[m] = set()
                index_minutes[m] = {}
            pending_close[m] = None
            index[m] = (value, prev)
        elif item in MINUTE:
            m = MINUTE[item]
            if index[m] is None:
                held += 1
                continue
            minute = trading_minute(p[:4].decode("ascii")) if len(p) == 12 and p[:4].isdigit() else None
            value = struct.unpack_from("<I", p, 4)[0] if len(p) == 12 else 0
            if (minute is None or (r["segment"] >= 0 and r["segment"] != minute) or value == 0
                    or value > 0x7FFFFFFF or not within_fifth(value, index[m][1])):
                undecodable += 1
                continue
            minute_records[m] += 1
            minutes[m].add(minute)
            index_minutes[m][minute] = (value, struct.unpack_from("<I", p, 8)[0])
        elif item == CLOCK:
            t = p[:15].decode("latin-1")
            ok = len(p) == 15 and (t[:8] + t[9:]).isdigit() and t[8] == " "
            if ok:
                y, mo, d = int(t[0:4]), int(t[4:6]), int(t[6:8])
                ok = 1980 <= y <= 2099 and 1 <= mo <= 12 and int(t[9:11]) < 24 and int(t[11:13]) < 60 \
                    and int(t[13:15]) < 60
                if ok:
                    days = [31, 29 if y % 4 == 0 and (y % 100 or y % 400 == 0) else 28, 31, 30, 31, 30, 31, 31,
                            30, 31, 30, 31][mo - 1]
                    ok = 1 <= d <= days
            if not ok:
                undecodable += 1
                continue
            clock = "%s-%s-%s %s:%s:%s" % (t[0:4], t[4:6], t[6:8], t[9:11], t[11:13], t[13:15])
        elif r["cls"] in (4, 5):
            text = p.split(b"\0")[0]
            if r["segment"] < 0 or not (r["flags"] & 8) or not gbk_text(text, split=r["segmented"] != 0):
                undecodable += 1
                continue
            if r["segment"] == 0 and r["segmented"] == 0:
                message((r["number"], r["cls"], -1), "公告", text.decode("gbk"))
                continue
            n = notices.get(item)
            if r["segment"] == 0:
                n = notices[item] = {"next": 0, "text": b""}
            if n is None:
                continue
            if n["next"] != r["segment"] or len(n["text"]) + len(text) > 256 * 36:
                notices.pop(item, None)
                continue
            n["text"] += text
            n["next"] += 1
            if r["segmented"] == 0:
                if gbk_text(n["text"]):
                    message((r["number"], r["cls"], -1), "公告", n["text"].decode("gbk"))
                else:
                    undecodable += 1
                del notices[item]
        elif r["cls"] == 2 and r["number"] <= 7:
            text = p.split(b"\0")[0]
            if not gbk_text(text):
                undecodable += 1
                continue
            message((r["number"], r["cls"], r["segment"]), "短讯", text.decode("gbk"))
    ordered = sorted(rows.items(), key=lambda kv: (MARKET_ORDER.index(kv[0][0]), kv[0][1]))
    listed = [(s[3], s[0]) for s in sorted(slots.values(), key=lambda s: -s[2]) if s[0] is not None]
    return dict(rows=[[k[0]] + v for k, v in ordered], index=index, minutes=minutes,
                minute_records=minute_records, clock=clock, texts=listed, undecodable=undecodable, held=held,
                days=day_records, index_minutes=index_minutes,
                records=len(records))


def read_dump(path):
    lines = open(path, "rb").read().decode("gbk").replace("\r", "").split("\n")
    dump = {}
    for line in lines:
        if line:
            kind, _, rest = line.partition("\t")
            dump.setdefault(kind, []).append(rest.split("\t"))
    return dump


COLUMNS = ["代码", "名称", "昨收", "最新", "涨跌", "涨幅", "最高", "最低"]


def number(cell):
    """A cell's value for sorting: a price or change in 1/1000, a percentage in 1/100."""
    if cell == "停牌" or cell == "--":
        return None
    if cell.endswith("超限"):
        return "+" if cell[0] == "+" else "-"
    return int(cell.rstrip("%").replace(".", ""))


def view_order(rows, view, sort):
    """The codes of a market view in the order of sort ("涨幅-": by change in
    percent, largest first; ties by code)."""
    column, descending = COLUMNS.index(sort[:-1]), sort[-1] == "-"
    chosen = [r for r in rows if r[0] == view]
    if column <= 1:
        chosen.sort(key=lambda r: (r[1 + column].encode("gbk"), r[1]))  # byte order, ties by code
        if descending:
            chosen.sort(key=lambda r: r[1 + column].encode("gbk"), reverse=True)
        return [r[1] for r in chosen]

    def key(r):
        v = number(r[1 + column])
        big = 1 << 40
        v = -big if v is None else big - 1 if v == "+" else -big + 1 if v == "-" else v
        return (-v if descending else v, r[1])
    chosen.sort(key=key)
    return [r[1] for r in chosen]


def check_navigation(dump, want, expect):
    """expect: VIEW SORT CURSOR PAGE, CURSOR a code, "#N" (the N-th of the view's
    order) or "*" (the dump's cursor, wherever it is in the order); the view, the page the cursor is on and the codes shown on it must
    follow from the model's rows and the layout's rows per page."""
    view, sort, cursor, want_page = expect.split()
    layout = dump.get("layout", [[""]])[0]
    per = int(layout[1].split()[1])
    market = view if view in MARKET_ORDER else None
    line = next((k for k in dump if k.startswith("view ")), "")
    if market is None:
        if not line.startswith("view " + view + " "):
            fail("view line %r, expected view %s" % (line, view))
        return
    order = view_order(want["rows"], market, sort)
    if cursor == "*":  # a sorted view: the cursor stays on its stock as the prices move
        cursor = dump.get("cursor", [[""]])[0][0]
        if cursor not in order:
            fail("cursor on %r, not a stock of the view" % cursor)
            return
    at = int(cursor[1:]) if cursor.startswith("#") else order.index(cursor)
    page, pages = at // per, max(1, (len(order) + per - 1) // per)
    expected = "view %s sort %s page %d/%d" % (view, sort, page + 1, pages)
    if want_page != "-" and int(want_page) != page + 1:
        fail("the cursor's stock is on page %d, expected page %s" % (page + 1, want_page))
    if line != expected:
        fail("view line %r, the model gives %r" % (line, expected))
    shown = dump.get("shown", [[]])[0]
    if shown != order[page * per:(page + 1) * per]:
        fail("page shows %s, the model's order gives %s" % (shown, order[page * per:(page + 1) * per]))
    got = dump.get("cursor", [[""]])[0][0]
    if got != order[at]:
        fail("cursor on %r, expected %r" % (got, order[at]))


def main():
    args = sys.argv[1:]
    fixture = args[:1] == ["--fixture"]
    if fixture:
        args = args[1:]
    clean = args[:1] == ["--clean"]  # a fixture of good records only
    if clean:
        args = args[1:]
    expect = None
    if args[:1] == ["--expect"]:
        expect, args = args[1], args[2:]
    dump = read_dump(args[0])
    want = model(read_records(args[1]))
    if want["records"] < (20 if fixture else 100):
        fail("only %d records in the run" % want["records"])
    if fixture and want["undecodable"] == 0 and not clean:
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
    # The default broadcast's stocks come a few dozen a second.
    if not fixture and len(want["rows"]) < 50:
        fail("the records hold only %d stocks" % len(want["rows"]))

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
    if clock != (want["clock"] or "--"):
        fail("clock: window shows %r, the last clock record gives %r" % (clock, want["clock"]))

    listed = [m[0] for m in dump.get("message", [])]
    shown = []
    for line in listed:
        parts = line.split("  ", 1)
        kind, _, text = parts[1].partition(" ") if len(parts) == 2 else ("", "", "")
        shown.append((kind, text))
    if shown != want["texts"]:
        fail("messages, newest first: window lists %s, the records give %s" % (shown, want["texts"]))

    if expect:
        check_navigation(dump, want, expect)

    status = dump.get("status", [[""]])[0][0]
    for field, value in (("记录", want["records"]), ("无法解码", want["undecodable"]), ("待证实", want["held"])):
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
