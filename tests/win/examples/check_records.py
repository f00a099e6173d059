#!/usr/bin/env python3
"""Checks RcvExample's JSON output against the demo's selection and the
stand-in driver's log (what the virtual card handed over).

usage: check_records.py [--polled] OUTPUT DRIVER_LOG
"""
import json
import math
import re
import sys

polled = "--polled" in sys.argv
out_path, log_path = [a for a in sys.argv[1:] if not a.startswith("--")]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


# The items the configuration selects, as (class, number).
SELECTED = {(1, 2), (1, 3), (2, 0x12), (2, 0x13)} | {(2, n) for n in range(8)}

# The short messages of the default broadcast in every phase of the day
# (docs/broadcast.md), in UTF-8 as a reader sees them.
MESSAGES = {
    0: {"上证所：今日九时十五分集合竞价", "深交所：今日交易正常进行", "集合竞价进行中，九时二十五分成交",
        "深交所：九时三十分连续竞价", "上证所：今日全天交易正常进行", "深交所：新股申购九时三十分开始",
        "午间休市，十三时恢复交易", "深交所：下午十三时开市", "深交所：十五时收市",
        "今日交易结束，明日九时十五分开盘", "深交所：今日交易已结束"},
    1: {"央行公布本周公开市场操作结果", "前三季度工业增加值稳步增长"},
    2: {"鹭汀药业：董事会决议公告", "岚屿航运：召开股东大会通知"},
    3: {"早盘前瞻：关注开盘集合竞价", "停牌个股请见交易提示", "开盘价九时二十五分产生", "沪指早盘窄幅震荡，量能温和",
        "深成指早盘小幅波动", "沪深两市上午收盘", "午间评述：个股涨跌互现", "沪指午后震荡，量能温和放大",
        "深成指午后波动，科技股活跃", "沪深两市今日收盘", "收评：两市成交温和"},
    4: {"美元中间价 8.2790 人民币", "港币中间价 1.0687 人民币"},
    5: {"沪铜主力合约小幅收涨", "大豆期货窄幅整理"},
    6: {"今日天气：晴转多云"},
    7: {"本系统数据仅供参考", "请接收卡用户及时更新软件"},
}

# The notices of classes 4 and 5, whole, and the number of parts each comes
# in: 52 and 48 GBK bytes, in parts of at most 30 (class 4: four number
# nibbles) and 29 bytes (class 5), never splitting a character.
# The trading notice names the day's three halted stocks (four GBK
# characters each): "交易提示：今日" + A、B、C + "全天停牌。", 52 bytes in
# parts of 30 and 22.
NOTICES = {
    "1001,4": (re.compile(r"^交易提示：今日(\w{4})、(\w{4})、(\w{4})全天停牌。$"), 2),
    "10002,5": (re.compile(r"^系统维护通知：本周六二十二时至二十四时暂停播出。$"), 2),
}
# ISO 8601 local time with date and UTC offset.
ISO_TIME = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}[+-]\d{2}:\d{2}$")

lines = open(out_path, encoding="utf-8").read().splitlines()
objects = []
for i, line in enumerate(lines):
    try:
        objects.append(json.loads(line))
    except ValueError as e:
        failures.append(f"line {i + 1} is not JSON ({e}): {line[:80]}")
check(len(objects) >= 2, "fewer than two JSON lines")
card, stats = objects[0], objects[-1].get("stats", {})
records = [o for o in objects[1:-1] if "notice" not in o]
notices = [o for o in objects[1:-1] if "notice" in o]
expected_kind = 74 if polled else 202
check(card.get("card") == expected_kind, f"first line is not the card (kind {expected_kind}): {card}")
check(bool(stats), "last line is not the statistics")

seen = {}
texts = set()
for r in records:
    item = (r["class"], r["number"])
    seen[item] = seen.get(item, 0) + 1
    check(r["item"] == f"{r['number']:X},{r['class']}", f"item name {r['item']} for {item}")
    if item not in SELECTED:
        check(r["class"] in (4, 5), f"record of an unselected item {r['item']}")
    if r["class"] <= 3:
        check(r["segmented"] == 0, f"segmented record of {r['item']} delivered")
    check(len(r["payload"]) == 2 * r["payload_length"], f"payload hex length of {r['item']}")
    check(bool(ISO_TIME.match(r["time"])), f"time {r['time']} is not ISO 8601 with date and offset")
    if r["class"] == 2 and r["number"] <= 7:
        check(r.get("text") in MESSAGES[r["number"]], f"unknown text {r.get('text')!r} in {r['item']}")
        texts.add(r.get("text"))
    elif r["class"] in (4, 5):
        check("text" in r and bytes.fromhex(r["payload"]).decode("gbk") == r["text"],
              f"text of {r['item']} missing or not its GBK payload")
    else:
        check("text" not in r, f"text in the non-message record {r['item']}")
for item in SELECTED:
    check(item in seen, f"no record of the selected item {item[1]:X},{item[0]}")
check((4, 0x1001) in seen and (5, 0x10001) in seen, "no records of classes 4 and 5")
check(len(texts) >= 4, f"only {len(texts)} different messages")

# Notices: each whole, after its last part, and joined from the parts just
# delivered.
for name, (text, parts) in NOTICES.items():
    got = [n for n in notices if n["notice"] == name]
    check(len(got) >= 1, f"no whole notice {name}")
    for n in got:
        check(bool(text.match(n["text"])) and n["parts"] == parts, f"notice {name}: {n['parts']} parts, {n['text']!r}")
        check(bool(ISO_TIME.match(n["time"])), f"notice time {n['time']}")
position = {id(o): i for i, o in enumerate(objects)}
for n in notices:
    i = position[id(n)]
    before = [o for o in objects[max(0, i - n["parts"]):i]]
    check([o.get("item") for o in before] == [n["notice"]] * n["parts"] and
          [o.get("segment") for o in before] == list(range(n["parts"])) and
          "".join(o.get("text", "") for o in before) == n["text"],
          f"notice {n['notice']} does not follow its {n['parts']} parts")

# The statistics line agrees with the records printed.
check(stats.get("records") == len(records), f"stats records {stats.get('records')} != {len(records)} lines")
per_item = {f"{n:X},{c}": k for (c, n), k in seen.items()}
check(stats.get("items") == per_item, f"stats items {stats.get('items')} != {per_item}")

# ... and with what the card handed over.
log = open(log_path, encoding="latin-1").read()
m = re.search(r"^unload station_packets=(\d+) bit_errors=(\d+) packets_read=(\d+) lost=(\d+) pending=(\d+) posts=(\d+)", log, re.M)
check(m is not None, "no unload line in the driver log")
if m:
    sent, bit_errors, read, lost, pending, posts = map(int, m.groups())
    packets, decoded, bad = stats["packets"], stats["decoded"], stats["bad"]
    rearms = len(re.findall(r"^request 2 ", log, re.M))
    print(f"card: sent {sent}, bit errors {bit_errors}, read {read}, lost {lost}, pending {pending}, posts {posts}, "
          f"re-arms {rearms}")
    print(f"example: packets {packets}, decoded {decoded}, bad {bad}, records {len(records)}, "
          f"notifications {stats['notifications']}")
    # Whatever the machine's speed: every packet the station passed was
    # read, lost at the full FIFO or left in it, and the program read some.
    check(sent == read + lost + pending, f"sent {sent} != read {read} + lost {lost} + pending {pending}")
    check(read > 0, "the program read no packets")
    # Every record goes out as three copies in a row; the library counts a
    # run of identical copies once. Undamaged, the copies read make
    # ceil(read / 3) runs (plus one where reading started inside a run); each
    # flipped bit damages one copy, which splits its run into at most three.
    # Behind a backlog (a loaded machine) a call that fills its 99 records
    # leaves the rest of what it drained staged for the next call: up to 200
    # runs that the program may end before examining. Where the full FIFO
    # lost packets, reading may go on inside a run once per gap.
    staged_at_most = 200
    most = math.ceil(read / 3) + 1 + 2 * bit_errors + lost
    check(read / 3 - staged_at_most <= packets <= most,
          f"packets {packets} outside [{read / 3 - staged_at_most:.0f}, {most}]")
    # Only a damaged copy can fail to decode.
    check(bad == packets - decoded and 0 <= bad <= bit_errors, f"bad {bad} with {bit_errors} bit errors")
    check(len(records) <= decoded, "more records than decoded packets")
    if polled:
        check(posts == 0 and stats["notifications"] == 0, f"polled, yet {posts} posts")
        check(rearms == 1, f"polling ends with one CtrlIntr(1), not {rearms} re-arms")
    else:
        # Each notification handled ends with CtrlIntr(1), which re-arms the
        # driver; one post may still wait when the program stops.
        check(stats["notifications"] > 0, "no notifications")
        check(rearms == stats["notifications"], f"{rearms} re-arms for {stats['notifications']} notifications")
        check(posts - stats["notifications"] in (0, 1), f"{posts} posts, {stats['notifications']} handled")

if failures:
    print("FAILED:")
    for f in failures[:20]:
        print("  " + f)
    sys.exit(1)
print(f"ok: {len(records)} records of {len(seen)} items, {len(texts)} messages; statistics agree")
