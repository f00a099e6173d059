#!/usr/bin/env python3
"""Wraps a packets file (41 bytes a line in hexadecimal, as win_board_packets
writes it) into a capture (docs/capture-format.md) that plays each packet
once, 10 ms apart: for the virtual card's `capture=..., loop=no`.

    packets_capture.py PACKETS CAPTURE
"""
import struct
import sys

h = bytearray(256)
h[0:8] = b"VXLCAP\x1a\x00"
struct.pack_into("<HHHH", h, 8, 1, 256, 49, 736)
struct.pack_into("<iiiiiIQ", h, 16, 10, 1, 3, 40, 0x21, 2, 1766000000 * 1000000)
struct.pack_into("<H", h, 48, 1)
out = bytearray(h)
lines = [l for l in open(sys.argv[1]) if l.strip() and not l.startswith("#")]
for i, line in enumerate(lines):
    packet = bytes.fromhex(line)
    assert len(packet) == 41, len(packet)
    out += struct.pack("<Q", i * 10000) + packet
open(sys.argv[2], "wb").write(out)
