#!/usr/bin/env python3
"""The fuzz target's kept corpus, tests/fuzz/corpus.hex: one input a line, in
hexadecimal (a text file instead of hundreds of small binary ones).

  fuzz-corpus.py unpack FILE DIR   one file per line into DIR
  fuzz-corpus.py pack DIR FILE     every file of DIR as one line of FILE
"""
import hashlib
import os
import sys


def unpack(hex_file, directory):
    os.makedirs(directory, exist_ok=True)
    with open(hex_file) as lines:
        for line in lines:
            line = line.strip()
            if not line:
                continue
            data = bytes.fromhex(line)
            name = hashlib.sha1(data).hexdigest()
            with open(os.path.join(directory, name), "wb") as out:
                out.write(data)


def pack(directory, hex_file):
    lines = sorted({open(os.path.join(directory, f), "rb").read().hex() for f in os.listdir(directory)},
                   key=lambda h: (len(h), h))
    with open(hex_file, "w") as out:
        out.write("".join(h + "\n" for h in lines))


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ("pack", "unpack"):
        sys.exit(__doc__)
    (unpack if sys.argv[1] == "unpack" else pack)(sys.argv[2], sys.argv[3])
