#!/usr/bin/env python3
"""The MQTT bridge's check: every record the bridge terminal delivered was
published once, retained, to vxlrcv/NUMBER,CLASS (number in hexadecimal),
with the record's fields, and the subscriber saw them all, in order.

  mqtt_check.py RECORDS SUBSCRIBED PUBLISHED

RECORDS: the bridge's records (114 hexadecimal digits a line); SUBSCRIBED:
mosquitto_sub -v output (topic, space, JSON); PUBLISHED: the count it told.
"""
import json
import struct
import sys


def main():
    records_path, sub_path, published = sys.argv[1], sys.argv[2], int(sys.argv[3])
    expected = []
    for line in open(records_path):
        b = bytes.fromhex(line.strip())
        flags, cls, _, segmented, number, aux, segment, explicit, length = struct.unpack_from("<BBBBIiiiB", b)
        expected.append((f"vxlrcv/{number:X},{cls}", number, cls, flags, aux, segment, explicit, segmented,
                         b[21:21 + min(length, 36)].hex()))
    got = []
    for line in open(sub_path, encoding="utf-8", errors="replace"):
        topic, _, body = line.strip().partition(" ")
        if not topic.startswith("vxlrcv/"):
            continue
        o = json.loads(body)
        got.append((topic, o["number"], o["class"], o["flags"], o["aux"], o["segment"], o["explicit_length"],
                    o["segmented"], o["payload"]))
    topics = len({g[0] for g in got})
    print(f"mqtt: {len(expected)} records delivered, {published} published, {len(got)} received by the "
          f"subscriber on {topics} topics")
    failures = []
    if not expected:
        failures.append("the bridge delivered no record")
    if published != len(expected):
        failures.append(f"published {published}, delivered {len(expected)}")
    if got != expected:
        first = next((i for i, (x, y) in enumerate(zip(got, expected)) if x != y), min(len(got), len(expected)))
        failures.append(f"the subscriber's {len(got)} messages are not the {len(expected)} records "
                        f"(first difference at {first})")
    for f in failures:
        print("FAIL: mqtt: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
