#!/usr/bin/env python3
"""Judges the trading-room test: every terminal's records against the
reference (what the library delivers from exactly the datagrams the relay
recorded, vxlnet-terminal --replay), and their counts.

  lan_check.py --reference FILE --expect FORGED,REPLAYED,FOREIGN
               TERMINAL...   (each NAME:DROP%:KIND:RECORDS[:COUNTS])

KIND host: RECORDS holds one record a line (114 hexadecimal digits),
COUNTS the terminal's "terminal: ..." line. KIND wine: RECORDS is
RcvExample's --json output. KIND board: RECORDS is RcvBoard's --records
file (57 bytes a record), COUNTS its --dump file (GBK); it registers more
items than the ini's, so it is judged against --board-reference (the same
datagrams through the library with its registrations): every record it
holds must be in that reference, its dump must say that the network build
listens, and its status line's network counts must be those of a terminal
without drops that refused the rogue's datagrams. Every terminal must hold no record that is
not in the reference; a terminal without drops must hold exactly the
reference's records in the reference's order, and have refused every
forged, replayed and foreign datagram. Prints a table of the figures.
"""
import argparse
import json
import re
import struct
import sys


def record_key(b):
    """The record's fields as DataAcquisition gives them (57 bytes)."""
    flags, cls, high, segmented, number, aux, segment, explicit, length = struct.unpack_from("<BBBBIiiiB", b)
    payload = bytes(b[21:21 + min(length, 36)])
    return (number, cls, flags, high, aux, segment, explicit, segmented, length, payload)


def read_host(path):
    out = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line:
                out.append(record_key(bytes.fromhex(line)))
    return out


def read_wine(path):
    out, stats = [], None
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.strip()
            if not line.startswith("{"):
                continue
            try:
                o = json.loads(line)
            except ValueError:
                continue
            if "stats" in o:
                stats = o["stats"]
            if "flags" not in o:
                continue
            payload = bytes.fromhex(o["payload"])
            out.append((o["number"], o["class"], o["flags"], o["class_high_bit"], o["aux"], o["segment"],
                        o["explicit_length"], o["segmented"], o["payload_length"], payload))
    return out, stats


def read_board(path):
    data = open(path, "rb").read()
    return [record_key(data[i:i + 57]) for i in range(0, len(data) - 56, 57)]


def read_board_counts(path):
    """The network counts of the quote terminal's status line."""
    try:
        text = open(path, "rb").read().decode("gbk", errors="replace")
    except OSError:
        return None, False
    listening = "listening for the relay" in text
    m = re.search(r"网络缺包 (\d+)（(\d+) 处）  拒收 (\d+)", text)
    if not m:
        return None, listening
    return {"missing": int(m.group(1)), "gaps": int(m.group(2)), "refused": int(m.group(3))}, listening


def read_counts(path):
    with open(path) as f:
        for line in f:
            if line.startswith("terminal:"):
                words = line.split()[1:]
                return {words[i]: int(words[i + 1]) for i in range(0, len(words) - 1, 2)}
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--reference", required=True)
    ap.add_argument("--expect", required=True, help="forged,replayed,foreign datagrams the rogue sent")
    ap.add_argument("--reference-name", default="the relay's recorded datagrams, through the library")
    ap.add_argument("--no-rogue", action="store_true", help="no rogue ran: nothing to refuse")
    ap.add_argument("--no-restart", action="store_true", help="the relay ran once")
    ap.add_argument("--board-reference", help="the relay's datagrams through the library, the board's registrations")
    ap.add_argument("terminals", nargs="+")
    a = ap.parse_args()
    forged, replayed, foreign = (int(x) for x in a.expect.split(","))
    reference = read_host(a.reference)
    known = set(reference)
    print(f"reference: {len(reference)} records ({len(known)} distinct): {a.reference_name}")
    if not reference:
        print("FAIL: the reference holds no record")
        return 1
    failures = []
    print(f"{'terminal':10} {'drop':>5} {'records':>8} {'distinct':>8} {'lost':>6} {'datagr':>7} {'missing':>7} "
          f"{'gaps':>5} {'dropped':>7} {'refused':>7} {'restarts':>8}")
    for entry in a.terminals:
        name, drop, kind, path, *rest = entry.split(":")
        drop = float(drop)
        counts = None
        if kind == "board":
            records = read_board(path)
            board_known = set(read_host(a.board_reference)) if a.board_reference else set()
            c, listening = read_board_counts(rest[0]) if rest else (None, False)
            foreign_records = [r for r in records if r not in board_known]
            lost = len(board_known - set(records))
            print(f"{name:10} {drop:4.0f}% {len(records):8} {len(set(records)):8} {lost:6} {'-':>7} "
                  f"{(c or {}).get('missing', '-'):>7} {(c or {}).get('gaps', '-'):>5} {'-':>7} "
                  f"{(c or {}).get('refused', '-'):>7} {'-':>8}")
            if not board_known:
                failures.append(f"{name}: no --board-reference to judge the quote terminal by")
            if not records:
                failures.append(f"{name}: no records")
            if foreign_records:
                failures.append(f"{name}: {len(foreign_records)} records the relay did not send, first {foreign_records[0]}")
            if not listening:
                failures.append(f"{name}: its dump does not say that the network build listens for the relay")
            if c is None:
                failures.append(f"{name}: no network counts on its status line")
            elif drop == 0:
                if c["missing"] != 0:
                    failures.append(f"{name}: {c['missing']} datagrams missing without drops")
                if not a.no_rogue and c["refused"] < forged + foreign:
                    failures.append(f"{name}: refused {c['refused']}, the rogue sent {forged} forged and {foreign} foreign")
            continue
        if kind == "host":
            records = read_host(path)
            counts = read_counts(rest[0]) if rest else None
        else:
            records, stats = read_wine(path)
            if stats and "net" in stats:
                counts = stats["net"]
        foreign_records = [r for r in records if r not in known]
        distinct = set(records)
        lost = len(known - distinct)
        c = counts or {}
        refused = c.get("wrong_sender", 0) + c.get("key_failed", 0) + c.get("malformed", 0)
        print(f"{name:10} {drop:4.0f}% {len(records):8} {len(distinct):8} {lost:6} {c.get('datagrams', '-'):>7} "
              f"{c.get('missing', '-'):>7} {c.get('gaps', '-'):>5} {c.get('out_of_order', '-'):>7} {refused:>7} "
              f"{c.get('restarts', '-'):>8}")
        if not records:
            failures.append(f"{name}: no records")
        if foreign_records:
            failures.append(f"{name}: {len(foreign_records)} records the relay did not send, first {foreign_records[0]}")
        if counts is None:
            failures.append(f"{name}: no counts")
            continue
        if c.get("restarts") != (0 if a.no_restart else 1):
            failures.append(f"{name}: followed {c.get('restarts')} relay restarts, not 1")
        if not a.no_rogue and (c.get("key_failed", 0) == 0 or c.get("wrong_sender", 0) == 0):
            failures.append(f"{name}: refused no forged or foreign datagram")
        if drop == 0:
            if records != reference:
                first = next((i for i, (x, y) in enumerate(zip(records, reference)) if x != y),
                             min(len(records), len(reference)))
                failures.append(f"{name}: without drops its {len(records)} records are not the reference's "
                                f"{len(reference)} (first difference at record {first})")
            if c.get("missing") != 0:
                failures.append(f"{name}: {c.get('missing')} datagrams missing without drops")
            if c.get("key_failed") != forged or c.get("wrong_sender") != foreign:
                failures.append(f"{name}: refused {c.get('key_failed')} forged (sent {forged}) and "
                                f"{c.get('wrong_sender')} foreign (sent {foreign})")
            if c.get("out_of_order") != replayed:
                failures.append(f"{name}: dropped {c.get('out_of_order')} replays (sent {replayed})")
        elif c.get("missing", 0) == 0 and drop >= 10:
            failures.append(f"{name}: {drop}% dropped but no datagram counted missing")
    for f in failures:
        print("FAIL: " + f)
    print("lan_check: " + ("ok" if not failures else f"{len(failures)} failures"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
