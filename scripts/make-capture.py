#!/usr/bin/env python3
"""Writes a capture file (format 1.1, docs/capture-format.md) of a given size,
for trying the tools and the replay on whole trading days without a card.

  scripts/make-capture.py OUT --megabytes N [--rate R] [--no-closing]

Packets: the marker (sim::kMarker, read from sim/virtual_card.h), then a
running count, each different; R packets a
second (default 300). The file ends with a closing record unless
--no-closing. Prints the number of packet records written.
"""
import argparse
import pathlib
import re
import struct

HEADER = 256
RECORD = 49


def marker():
    """The packets' first byte, as the virtual card's side defines it."""
    source = pathlib.Path(__file__).resolve().parent.parent / "sim" / "virtual_card.h"
    m = re.search(r"constexpr uint8_t kMarker = 0x([0-9A-Fa-f]{2});", source.read_text(encoding="utf-8"))
    if not m:
        raise SystemExit(f"make-capture.py: no kMarker in {source}")
    return int(m.group(1), 16)


def header(now_us=1766000000 * 1000000):
    h = bytearray(HEADER)
    h[0:8] = b"VXLCAP\x1a\x00"
    struct.pack_into("<HHHH", h, 8, 1, HEADER, RECORD, 736)
    struct.pack_into("<iiiiiIQ", h, 16, 10, 1, 3, 40, 0x21, 2, now_us)
    struct.pack_into("<HhI", h, 48, 1, 480, 838)
    h[56] = 1  # performance counter
    h[64:64 + 16] = b"make-capture.py\x00"
    return bytes(h)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--megabytes", type=float, required=True)
    p.add_argument("--rate", type=float, default=300.0)
    p.add_argument("--no-closing", action="store_true")
    a = p.parse_args()
    if a.rate <= 0:
        p.error("--rate must be above 0")
    count = max(0, int((a.megabytes * 1e6 - HEADER) // RECORD) - (0 if a.no_closing else 1))
    step = 1e6 / a.rate
    body = struct.Struct("<QB40s")
    first = marker()
    with open(a.out, "wb") as f:
        f.write(header())
        chunk = []
        for k in range(count):
            chunk.append(body.pack(int(k * step), first, (k.to_bytes(4, "little") * 10)))
            if len(chunk) == 20000:
                f.write(b"".join(chunk))
                chunk = []
        f.write(b"".join(chunk))
        if not a.no_closing:
            closing = bytearray(RECORD)
            closing[0:8] = b"\xff" * 8
            closing[8] = 1
            end = int((count - 1) * step) if count else 0
            struct.pack_into("<QQQQ", closing, 9, count, 0, 2**64 - 1, end)
            f.write(bytes(closing))
    print(count)


if __name__ == "__main__":
    main()
