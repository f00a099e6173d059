#!/usr/bin/env python3
"""The rogue of the trading-room test: a PC on the LAN that knows the relay's
address but not its key. Listens to the relay's datagrams and, from the
relay's own source address (a second address on its interface):

  - replays each one it hears, once, a little later (an old sequence number);
  - forges one for every fifth it hears: the next sequence number, a packet
    byte changed, the old keyed check kept;
  - forges a restart: a later start time, sequence 1, a made-up check.

From its own address it also sends every fifth datagram unchanged (a
sender that is not the relay). Prints its counts as one line at the end.
The datagram's layout is read here from docs/lan.md, not from the C++.

  lan_rogue.py --relay ADDR --broadcast ADDR --port P --seconds S
"""
import argparse
import os
import select
import socket
import struct
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--relay", required=True)
    ap.add_argument("--own", required=True)
    ap.add_argument("--broadcast", required=True)
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--seconds", type=float, required=True)
    a = ap.parse_args()

    listen = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    listen.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listen.bind(("0.0.0.0", a.port))
    spoof = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    spoof.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    spoof.bind((a.relay, 0))
    other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    other.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    other.bind((a.own, 0))
    to = (a.broadcast, a.port)

    sent = set()
    counts = {"heard": 0, "replayed": 0, "forged": 0, "foreign": 0}
    pending = []  # (time, datagram) replays
    end = time.monotonic() + a.seconds
    while time.monotonic() < end:
        now = time.monotonic()
        while pending and pending[0][0] <= now:
            spoof.sendto(pending.pop(0)[1], to)
            counts["replayed"] += 1
        ready, _, _ = select.select([listen], [], [], 0.05)
        if not ready:
            continue
        d, source = listen.recvfrom(2048)
        if d in sent or source[0] != a.relay or len(d) < 20 or d[:4] != b"VXLR":
            continue
        counts["heard"] += 1
        sent.add(d)
        pending.append((now + 0.3, d))
        if counts["heard"] % 5 == 0:
            # header: magic, version, flags, count, magazine, channel, start ms, start s, sequence
            magic, version, flags, n, magazine, channel, ms, seconds, sequence = struct.unpack_from(
                "<4sBBBBHHII", d)
            forged = bytearray(d)
            struct.pack_into("<I", forged, 16, sequence + 1)
            forged[20 + 5] ^= 0x01
            restart = bytearray(d)
            struct.pack_into("<HII", restart, 10, ms, seconds + 3600, 1)
            restart[-16:] = os.urandom(16)
            for f in (bytes(forged), bytes(restart)):
                sent.add(f)
                spoof.sendto(f, to)
                counts["forged"] += 1
            sent.add(d)
            other.sendto(d, to)
            counts["foreign"] += 1
    for _, d in pending:
        spoof.sendto(d, to)
        counts["replayed"] += 1
    print("rogue: " + " ".join(f"{k} {v}" for k, v in counts.items()), flush=True)


if __name__ == "__main__":
    main()
