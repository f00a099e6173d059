#!/usr/bin/env python3
"""Writes tavcon.ico: the program's icon, 32x32 and 16x16, 32-bit colour.

A blue TV screen with three white data lines, drawn pixel by pixel so that
no image library is needed. Run from this directory: python3 make_icon.py
"""
import struct


def pixels(size):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            edge = size // 8
            inside = edge <= x < size - edge and edge <= y < size - edge * 2
            frame = (edge - 1 <= x <= size - edge and edge - 1 <= y <= size - edge * 2) and not inside
            line = inside and (y - edge) % max(2, size // 6) == 1 and x < size - edge - 1 - (y % 3)
            stand = size - edge * 2 < y <= size - edge and size // 3 <= x < size - size // 3 and y >= size - edge - 1
            if line:
                row.append((255, 255, 255, 255))
            elif inside:
                row.append((200, 90, 20, 255))  # BGR: blue screen
            elif frame or stand:
                row.append((60, 60, 60, 255))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def image(size):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = pixels(size)
    colour = b''.join(bytes(p) for row in reversed(rows) for p in row)
    mask_row = (size + 31) // 32 * 4
    mask = b''
    for row in reversed(rows):
        bits = 0
        data = bytearray(mask_row)
        for x, p in enumerate(row):
            if p[3] == 0:
                data[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(data)
    return header + colour + mask


images = [image(32), image(16)]
out = struct.pack('<HHH', 0, 1, len(images))
offset = 6 + 16 * len(images)
for size, data in zip((32, 16), images):
    out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
out += b''.join(images)
open('tavcon.ico', 'wb').write(out)
