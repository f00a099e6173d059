#!/usr/bin/env python3
"""Checks a capture of the virtual station's default broadcast against the
market's rules as docs/broadcast.md states them (written from that page and
docs/packets.md's packet layout, not from the station's code).

    market_check.py [--pace K] CAPTURE

Reads every packet, keeps those that decode exactly (Hamming codewords
unbroken, check value right), drops the copies, and asserts: the clock at
K broadcast seconds per second, at least once a second, never past
23:59:59; rows on their tick, within their limits, high >= last >= low;
nothing before the 09:25 open, nothing moving from 09:25 to 09:30, in the
lunch break or after 15:00; minute records never ahead of the clock, their
index a walk; the index recomputed from its rows and shares in the lunch
break; volume so far the sum of the ended minutes; bid <= last <= ask; at
least 800 stocks, one halted, one at a limit.
"""
import struct
import sys

CODEWORDS = [0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F, 0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA]
HAMMING = {c: n for n, c in enumerate(CODEWORDS)}
QUOTES = {(2, 1): "SHA", (3, 1): "SZA", (0x12, 2): "SHB", (0x13, 2): "SZB"}
PREFIX = {"SHA": "600", "SZA": "000", "SHB": "900", "SZB": "200"}
TICK = {"SHA": 10, "SZA": 10, "SHB": 1, "SZB": 10}
DAY = {(0x211, 3): "SH", (0x311, 3): "SZ"}
BOOK = {(0x212, 3): "SH", (0x312, 3): "SZ"}
INDEX = {(0x21, 2): "SH", (0x31, 2): "SZ"}
MINUTE = {(0x22, 2): "SH", (0x32, 2): "SZ"}
CLOCK = (0x10001, 5)

failures = []


def fail(message):
    if len(failures) < 40:
        failures.append(message)
    else:
        failures.append(None)


def crc16(data):
    reg = 0
    for byte in data:
        for bit in range(7, -1, -1):
            top = (reg >> 15) & 1
            reg = (reg << 1) & 0xFFFF
            if top != ((byte >> bit) & 1):
                reg ^= 0x0291
    return reg


def decode(p):
    """A packet as (number, class, aux, segment, length, segmented, payload), None if it does not decode exactly."""
    if p[0] != 0xDF or p[1] not in HAMMING or p[2] not in HAMMING:
        return None
    flags, cls = HAMMING[p[1]], HAMMING[p[2]]
    if flags & 1:
        return None
    digits = cls & 7
    pos, number = 3, 0
    for i in range(digits):
        if p[pos] not in HAMMING:
            return None
        number |= HAMMING[p[pos]] << (4 * i)
        pos += 1
    aux = seg = length = None
    segmented = 0
    if flags & 2:
        aux = p[pos]
        pos += 1
    start = pos
    if flags & 4:
        seg = p[pos]
        pos += 1
    if flags & 8:
        length = p[pos] & 0x3F
        segmented = p[pos] >> 7
        pos += 1
    if crc16(p[start:39]) != p[39] | (p[40] << 8):
        return None
    payload = p[pos:39] if length is None else p[pos:pos + length]
    return (number, cls, aux, seg, length, segmented, bytes(payload))


def read_capture(path):
    data = open(path, "rb").read()
    header_size = struct.unpack_from("<H", data, 10)[0]
    out = []
    previous = None
    for at in range(header_size, len(data) - 48, 49):
        offset = struct.unpack_from("<Q", data, at)[0]
        packet = data[at + 8:at + 49]
        if offset == 0xFFFFFFFFFFFFFFFF:
            if packet[0] == 1:
                break
            continue
        r = decode(packet)
        if r is None:
            continue
        if packet == previous:
            continue  # a copy
        previous = packet
        out.append((offset / 1e6,) + r)
    return out


def limits(prev, tick, st):
    up_pct, down_pct = (105, 95) if st else (110, 90)
    up = (prev * up_pct + 50 * tick) // (100 * tick) * tick
    down = (prev * down_pct + 50 * tick) // (100 * tick) * tick
    return up, down


def hms(s):
    return "%02d:%02d:%02d" % (s // 3600, s // 60 % 60, s % 60)


def minute_end(m):
    start = 9 * 3600 + 30 * 60 + 60 * m if m < 120 else 13 * 3600 + 60 * (m - 120)
    return start + 60


def main():
    args = sys.argv[1:]
    pace = 1.0
    if args[:1] == ["--pace"]:
        pace = float(args[1])
        args = args[2:]
    records = read_capture(args[0])
    if len(records) < 1000:
        fail("only %d records decode" % len(records))

    # Broadcast time of each record: the last clock before it (`lo`, a
    # second of the day) and its date; records before the first clock are left out.
    clock = None  # (arrival, date, second)
    clocks = []
    timed = []
    for r in records:
        t, number, cls = r[0], r[1], r[2]
        payload = r[7]
        if (number, cls) == CLOCK:
            text = payload.decode("latin-1")
            ok = len(text) == 15 and text[8] == " " and (text[:8] + text[9:]).isdigit()
            if not ok:
                fail("clock %r is not YYYYMMDD HHMMSS" % text)
                continue
            h, m, s = int(text[9:11]), int(text[11:13]), int(text[13:15])
            if h > 23 or m > 59 or s > 59:
                fail("clock %r past 23:59:59" % text)
                continue
            clock = (t, text[:8], h * 3600 + m * 60 + s)
            clocks.append(clock)
            continue
        if clock is not None:
            timed.append((clock, r))

    # The clock: K seconds per second, at least once a second.
    for a, b in zip(clocks, clocks[1:]):
        dt = b[0] - a[0]
        if dt > 1.03:
            fail("no clock for %.2f s after %s %s" % (dt, a[1], hms(a[2])))
        step = b[2] - a[2] if b[1] == a[1] else b[2] + 86400 - a[2]
        if b[1] < a[1] or abs(step - pace * dt) > 1.0 + pace * 0.011:
            fail("clock %s %s to %s %s in %.3f s: not %g s a second" % (a[1], hms(a[2]), b[1], hms(b[2]), dt, pace))
    if len(clocks) < 2:
        fail("fewer than two clock records")

    codes = {}      # market -> set of codes
    segments = {}   # (market, code) -> segments seen
    last_row = {}   # code -> (index in timed, row tuple)
    halted, at_limit = set(), set()
    frozen = {}     # (date, window, kind, code) -> payload, where nothing may move
    opens = {}      # (date, code) -> open
    volume = {}     # (date, code) -> (volume, turnover)
    shares = {}
    minutes = {}    # (date, exchange) -> {minute: (value, volume)}
    index_seen = []  # (date, second, exchange, value, prev, volume, turnover)
    names = {}

    def window(second):
        if second < 9 * 3600 + 25 * 60:
            return "before the open"
        if 9 * 3600 + 25 * 60 <= second and second + pace < 9 * 3600 + 30 * 60:
            return "09:25-09:30"
        if 11 * 3600 + 30 * 60 <= second and second + pace < 13 * 3600:
            return "lunch"
        if second >= 15 * 3600:
            return "after the close"
        return None

    for k, (clk, r) in enumerate(timed):
        t, number, cls, aux, seg, length, segmented, p = r
        date, second = clk[1], clk[2]
        item = (number, cls)
        w = window(second)
        if item in QUOTES:
            market = QUOTES[item]
            if len(p) != 30 or not p[:6].isdigit() or seg is None or aux is None:
                fail("row of %s: bad layout" % market)
                continue
            code = p[:6].decode()
            if not code.startswith(PREFIX[market]):
                fail("row %s in %s" % (code, market))
            try:
                name = p[6:14].decode("gbk")
            except UnicodeDecodeError:
                fail("row %s: name not GBK" % code)
                name = ""
            names[code] = name
            st = p[6:8] == b"ST"
            prev, last, high, low = struct.unpack_from("<4I", p, 14)
            codes.setdefault(market, set()).add(code)
            segments.setdefault((market, code), set()).add(seg)
            tick = TICK[market]
            up, down = limits(prev, tick, st)
            if prev == 0 or prev % tick:
                fail("row %s: previous close %d off the tick" % (code, prev))
            if last == 0:
                if high or low:
                    fail("row %s: halted with high %d low %d" % (code, high, low))
                halted.add(code)
            else:
                for v in (last, high, low):
                    if v % tick or not down <= v <= up:
                        fail("row %s at %s: %d off the tick %d or outside %d..%d" % (code, hms(second), v, tick,
                                                                                   down, up))
                if not low <= last <= high:
                    fail("row %s: low %d last %d high %d" % (code, low, last, high))
                if last in (up, down):
                    at_limit.add(code)
                if second + pace < 9 * 3600 + 25 * 60 and not (last == high == low == prev):
                    fail("row %s moved before the open at %s" % (code, hms(second)))
            last_row[code] = (k, (prev, last, high, low), date)
            if w:
                key = (date, w, "row", code)
                if frozen.setdefault(key, p) != p:
                    fail("row %s moved %s (%s)" % (code, w, hms(second)))
        elif item in DAY:
            if len(p) != 22 or not p[:6].isdigit():
                fail("day record: bad layout")
                continue
            code = p[:6].decode()
            o, vol, turnover, sh = struct.unpack_from("<4I", p, 6)
            if second + pace < 9 * 3600 + 25 * 60 and (o or vol or turnover):
                fail("day %s: open %d volume %d before 09:25" % (code, o, vol))
            if o:
                if opens.setdefault((date, code), o) != o:
                    fail("day %s: the open changed" % code)
                if second < 9 * 3600 + 25 * 60:
                    fail("day %s: an open before 09:25" % code)
            before = volume.get((date, code), (0, 0))
            if vol < before[0] or turnover < before[1]:
                fail("day %s: volume or turnover fell" % code)
            volume[(date, code)] = (vol, turnover)
            if shares.setdefault(code, sh) != sh or sh == 0:
                fail("day %s: shares %d" % (code, sh))
            if w:
                if frozen.setdefault((date, w, "day", code), p) != p:
                    fail("day %s moved %s" % (code, w))
            row = last_row.get(code)
            if row and row[0] == k - 1 and o:
                prev, last, high, low = row[1]
                if last and not low <= o <= high:
                    fail("day %s: open %d outside low %d high %d" % (code, o, low, high))
        elif item in BOOK:
            if len(p) != 22 or not p[:6].isdigit():
                fail("book record: bad layout")
                continue
            code = p[:6].decode()
            bid, bv, ask, av = struct.unpack_from("<4I", p, 6)
            row = last_row.get(code)
            if row and row[0] == k - 2 and row[1][1]:
                last = row[1][1]
                if (bid and bid > last) or (ask and ask < last):
                    fail("book %s: bid %d last %d ask %d" % (code, bid, last, ask))
            if w:
                if frozen.setdefault((date, w, "book", code), p) != p:
                    fail("book %s moved %s" % (code, w))
        elif item in INDEX:
            if len(p) != 16:
                fail("index: bad layout")
                continue
            value, prev, vol, turnover = struct.unpack_from("<4I", p)
            index_seen.append((date, second, INDEX[item], value, prev, vol, turnover, w, k))
            if second + pace < 9 * 3600 + 25 * 60 and (vol or turnover or value != prev):
                fail("index %s moved before the open" % INDEX[item])
        elif item in MINUTE:
            if len(p) != 12 or not p[:4].isdigit() or seg is None or seg > 239:
                fail("minute: bad layout")
                continue
            h, m = int(p[:2]), int(p[2:4])
            clock_minute = h * 60 + m
            expected = 570 + seg if seg < 120 else 780 + seg - 120
            if clock_minute != expected:
                fail("minute record %s with segment %d" % (p[:4], seg))
            if second < minute_end(seg):
                fail("minute %s sent at %s, before it ended" % (p[:4].decode(), hms(second)))
            value, vol = struct.unpack_from("<2I", p, 4)
            got = minutes.setdefault((date, MINUTE[item]), {})
            if got.setdefault(seg, (value, vol)) != (value, vol):
                fail("minute %s of %s sent with two values" % (p[:4].decode(), MINUTE[item]))
        elif cls == 2 and number <= 7 and not segmented:
            if number == 6 and seg != 0:
                fail("short message (6, 2) with segment %s" % seg)
            if seg not in (0, 1):
                fail("short message (%d, 2) with segment %s" % (number, seg))

    # A new trading day's previous closes are the day before's closing
    # prices (a halted stock keeps its previous close).
    dates = sorted({d for (d, w, kind, code) in frozen})
    for before, after in zip(dates, dates[1:]):
        carried = 0
        for (d, w, kind, code), p in frozen.items():
            if d != before or w != "after the close" or kind != "row":
                continue
            first = next((frozen[k] for k in ((after, "before the open", "row", code),) if k in frozen), None)
            if first is None:
                continue
            prev, last = struct.unpack_from("<2I", p, 14)
            new_prev = struct.unpack_from("<I", first, 14)[0]
            if new_prev != (last if last else prev):
                fail("%s on %s: previous close %d, the close of %s %d" % (code, after, new_prev, before, last or prev))
            carried += 1
        if carried == 0:
            fail("no stock seen both after the close of %s and before the open of %s" % (before, after))

    # Breadth, halts, limits, row numbers.
    seen = sum(len(c) for c in codes.values())
    if seen < 800:
        fail("only %d stocks seen" % seen)
    if not halted:
        fail("no halted stock")
    if not at_limit:
        fail("no stock at a limit")
    for market, cs in codes.items():
        for row, code in enumerate(sorted(cs)):
            if segments[(market, code)] != {row % 256}:
                fail("%s %s: segment %s, its row %d" % (market, code, sorted(segments[(market, code)]), row))

    # Minutes: a walk; the index at each minute's end; volume so far.
    for (date, x), got in minutes.items():
        values = [got[m][0] for m in sorted(got)]
        if len(values) >= 30:
            mean = sum(values) / len(values)
            d = [v - mean for v in values]
            var = sum(a * a for a in d)
            lag1 = sum(a * b for a, b in zip(d, d[1:])) / var if var else 1.0
            if lag1 <= 0.9:
                fail("%s minute line: lag-1 autocorrelation %.3f" % (x, lag1))
        else:
            fail("%s: only %d minutes" % (x, len(values)))
    for date, second, x, value, prev, vol, turnover, w, k in index_seen:
        got = minutes.get((date, x), {})
        ended = [m for m in got if minute_end(m) <= second]
        if w in ("lunch", "after the close"):
            n = 120 if w == "lunch" else 240
            if all(m in got for m in range(n)):
                total = sum(got[m][1] for m in range(n))
                if vol != total:
                    fail("%s index volume %d %s, the minutes sum to %d" % (x, vol, w, total))
        elif ended and vol < sum(got[m][1] for m in ended):
            fail("%s index volume %d at %s below the ended minutes'" % (x, vol, hms(second)))

    # The index recomputed from its A-share rows and shares in the lunch break.
    for x, market in (("SH", "SHA"), ("SZ", "SZA")):
        checked = 0
        for date, second, xx, value, prev, vol, turnover, w, k in index_seen:
            if xx != x or w != "lunch":
                continue
            now = before = vsum = tsum = 0
            complete = True
            for code in codes.get(market, ()):
                row = frozen.get((date, "lunch", "row", code))
                day = frozen.get((date, "lunch", "day", code))
                if row is None or day is None or code not in shares:
                    complete = False
                    break
                p0, last = struct.unpack_from("<2I", row, 14)
                s = shares[code]
                now += s * (last if last else p0)
                before += s * p0
                o, v, tv, _ = struct.unpack_from("<4I", day, 6)
                vsum += v
                tsum += tv
            if not complete:
                continue
            want = (2 * now * prev + before) // (2 * before)
            if value != want or vol != vsum or turnover != tsum // 10000:
                fail("%s index in the lunch break: %d, volume %d, turnover %d; the rows give %d, %d, %d" % (
                    x, value, vol, turnover, want, vsum, tsum // 10000))
            checked += 1
        lunches = {}
        for c in clocks:
            if 11 * 3600 + 30 * 60 <= c[2] < 13 * 3600:
                lunches.setdefault(c[1], []).append(c[0])
        if checked == 0 and any(v[-1] - v[0] >= 60 for v in lunches.values()):
            fail("%s index: no lunch-break index record with every row seen to recompute it" % x)

    real = [f for f in failures if f]
    if real or len(failures) > len(real):
        for f in real:
            print("FAILED: " + f)
        if len(failures) > len(real):
            print("FAILED: ... and %d more" % (len(failures) - len(real)))
        return 1
    print("ok: %d records, %d clocks, %d stocks (%d halted, %d at a limit), minutes %s; rules hold" % (
        len(records), len(clocks), seen, len(halted), len(at_limit),
        {"%s %s" % k: len(v) for k, v in minutes.items()}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
