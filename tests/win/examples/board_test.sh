#!/usr/bin/env bash
# The quote board RcvBoard.exe under Wine against the virtual card (Windows
# 98 mode, an X display of its own), one case per run:
#
#   rows        the default broadcast for 8 s: what the window shows at the
#               end (its --dump) is exactly what an independent reading of
#               the records of that run (its --records, read by
#               board_model.py) gives: every stock's last prices, the
#               indices, as many chart points as minutes arrived, the
#               messages, the clock, the counters; a screenshot is kept in
#               the work directory
#   no_card     an empty slot: exit code 7 and RcvExample's words
#   bad_config  port 768: exit code 6 and RcvExample's words
#   kind4       a card of kind 4, which raises no interrupts: exit code 9
#   damaged     a station of good and damaged records (board_packets.cpp):
#               the damaged ones are counted as undecodable and change
#               nothing, the good ones show as the records give them
#   edges       the edge cases of board_packets.cpp's "edges", played once as
#               a capture: a rise of +21499.90 %, a percentage beyond range,
#               a halted stock, a message slot whose text returns to an
#               earlier one (on top again), a notice of 1,200 bytes, a clock
#               after an invalid one, a code of the wrong market, a text with
#               a control byte, a code seen once, a minute before its index
#   notices     notices in parts played once as a capture: one of a single
#               part, one with a lost part (never joined), 16 whole ones,
#               then two interleaved (both joined: every entry is freed)
#   navigate    keys and clicks fed to the window (--keys) on a 640 x 300
#               window of 5 rows a page: paging, the cursor, sorting by key
#               and by a click on the column's title, code entry by digits
#               and by pinyin initials, the stock view and back, the watch
#               list; the view, its page and the codes on it against the
#               model's order of the same run's rows (the stations' first
#               stocks: 600002, 600003, 600004, 600009 翠皋汽车)
#   sizes       640 x 480, 800 x 600 and 1024 x 768: the parts of the
#               layout inside the window and none over another, rows per
#               page following the height; a screenshot of each
#   days        day files: written each broadcast minute, read back by the
#               reader of docs/day-files.md against the run's records; an
#               interrupted replacement recovered at start-up; a second
#               instance keeps none; the candlesticks and the CSV export
#   damage      the default broadcast with 1 % of its bytes damaged against a
#               clean run: no row of the wrong market, no name or message
#               the clean run did not show, no control byte
#   no_interrupts  the card interrupts on 10, the configuration says 5:
#               after 3 s the board says so and reads the card on a timer
#               (its rows then match the records again)
set -euo pipefail
case_name="$1"
bin="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
. "$root/tests/win/support/wine_case.sh"

# Runs the board with --no-box, its dump and its records in $work.
run() {
  local rc=0
  rm -f "$work/dump" "$work/records"
  (cd "$bin" && VXL_DRIVER_LOG="$work/driver.log" "$root/scripts/wine-run.sh" RcvBoard.exe --no-box \
      --dump "Z:$work/dump" --records "Z:$work/records" "$@") > "$work/out" 2> "$work/err" || rc=$?
  echo "$rc" > "$work/rc"
}
# The dump's lines of one kind, as UTF-8.
dumped() { iconv -f gbk -t utf-8 "$work/dump" | tr -d '\r' | sed -n "s/^$1\t//p"; }

expect_error() {
  local rc line
  rc="$(cat "$work/rc")"
  line="$(dumped error)"
  if [ "$rc" != "$1" ]; then echo "FAILED: exit code $rc, expected $1; error: $line"; own_lines "$work/err"; exit 1; fi
  if ! grep -q -- "$2" <<<"$line"; then echo "FAILED: the error is not /$2/: $line"; exit 1; fi
  echo "ok: exit $rc: $line"
}

case "$case_name" in
rows)
  write_ini 736 10 1 "${demo_entries[@]}"
  # A screenshot of the running board, from its own display.
  export VXL_WINE_XVFB=0
  . "$root/scripts/xvfb.sh"
  trap stop_xvfb EXIT
  start_xvfb 1024x768
  ( sleep 6; import -window root "$work/board.png" 2>/dev/null || true ) &
  shot=$!
  run --seconds 8
  wait "$shot" || true
  [ "$(cat "$work/rc")" = 0 ] || { echo "FAILED: exit code $(cat "$work/rc")"; own_lines "$work/err"; exit 1; }
  python3 "$here/board_model.py" "$work/dump" "$work/records"
  [ -s "$work/board.png" ] && echo "ok: screenshot $work/board.png"
  ;;
no_card)
  write_ini 736 10 1 "${demo_entries[@]}"
  export VXL_CARD_CONFIG="$here/no_card.conf"
  run --seconds 2
  expect_error 7 '^error: no receiver card answered at port 2E0 (from '
  ;;
not_a_capture)
  # A station the stand-in driver cannot play: its reason in the error the
  # board shows, with no log switch set.
  write_ini 736 10 1 "${demo_entries[@]}"
  printf 'DF 02 49\n' > "$work/notcap.vxc"
  printf 'station = 40, 1, capture=Z:%s\n' "$work/notcap.vxc" > "$work/notcap.conf"
  export VXL_CARD_CONFIG="$work/notcap.conf"
  unset VXL_DRIVER_LOG
  run --seconds 2
  expect_error 7 "^error: no receiver card answered at port 2E0 (from .*); the card's driver reports: .*: not a capture file (wrong magic)"
  ;;
bad_config)
  write_ini 768 10 1 "${demo_entries[@]}"
  run --seconds 2
  expect_error 6 '^error: bad configuration: base port 768 .* is neither 480 (1E0) nor 736 (2E0)$'
  ;;
kind4)
  write_ini 736 10 1 "${demo_entries[@]}"
  printf 'kind = 4\n' > "$work/kind4.conf"
  export VXL_CARD_CONFIG="$work/kind4.conf"
  run --seconds 2
  expect_error 9 '^error: card kind 4 (answers in its upper register window; the library sets up no interrupts'
  ;;
no_interrupts)
  write_ini 736 5 1 "${demo_entries[@]}"
  run --seconds 7
  [ "$(cat "$work/rc")" = 0 ] || { echo "FAILED: exit code $(cat "$work/rc")"; own_lines "$work/err"; exit 1; }
  dumped error | grep -q '^note: data arrives when polled, but no notification from the driver: interrupt line 5 ' ||
    { echo "FAILED: no note on the missing interrupts: $(dumped error)"; exit 1; }
  dumped status | grep -q '通知 0 ' || { echo "FAILED: notifications: $(dumped status)"; exit 1; }
  python3 "$here/board_model.py" "$work/dump" "$work/records"
  echo "ok: interrupt line 5, card on 10: $(dumped error | cut -c1-80)"
  ;;
damaged)
  write_ini 736 10 1 "${demo_entries[@]}"
  (cd "$bin" && "$root/scripts/wine-run.sh" win_board_packets.exe "Z:$work/board.packets") ||
    { echo "FAILED: win_board_packets"; exit 1; }
  printf 'station = 40, 1, rate=100, packets=board.packets\n' > "$work/damaged.conf"
  export VXL_CARD_CONFIG="$work/damaged.conf"
  run --seconds 4
  [ "$(cat "$work/rc")" = 0 ] || { echo "FAILED: exit code $(cat "$work/rc")"; own_lines "$work/err"; exit 1; }
  python3 "$here/board_model.py" --fixture "$work/dump" "$work/records"
  ;;
edges)
  write_ini 736 10 1 "${demo_entries[@]}"
  fixture_station edges edges
  run --seconds 5
  [ "$(cat "$work/rc")" = 0 ] || { echo "FAILED: exit code $(cat "$work/rc")"; own_lines "$work/err"; exit 1; }
  python3 "$here/board_model.py" --fixture "$work/dump" "$work/records"
  # Each edge by name, as the window shows it.
  expect_line() { # KIND REGEX WHAT
    dumped "$1" | grep -qE -- "$2" || { echo "FAILED: $3: no $1 line /$2/"; dumped "$1" | head -5; exit 1; }
    echo "ok: $3"
  }
  expect_line row $'^沪A\t600001\t大涨股份\t1.000\t215.999\t\\+214.999\t\\+21499.90%\t' "a large rise's percentage"
  expect_line row $'^沪A\t600002\t.*\t\\+超限\t' "a percentage beyond range shown as such"
  expect_line row $'^沪A\t600003\t停牌股份\t5.000\t停牌\t--\t--\t--\t--$' "a halted stock's row"
  first="$(dumped message | grep '  短讯 ' | head -1)"
  grep -q '短讯 美元中间价 7.0835 人民币$' <<<"$first" || { echo "FAILED: the slot's newest text is not on top: $first"; exit 1; }
  echo "ok: a message slot's newest text on top"
  n="$(dumped message | sed -n 's/^.*  公告 //p' | iconv -f utf-8 -t gbk | tr -d '\n' | wc -c)"
  [ "$n" = 1200 ] || { echo "FAILED: the notice of 40 parts: $n bytes listed"; exit 1; }
  echo "ok: a notice of 1,200 bytes listed whole"
  [ "$(dumped clock)" = "2026-12-18 09:30:15" ] || { echo "FAILED: clock after an invalid one: $(dumped clock)"; exit 1; }
  echo "ok: the clock after an invalid record"
  ! dumped row | grep -qE $'600004|600009' || { echo "FAILED: a wrong market's or unconfirmed code shown"; exit 1; }
  echo "ok: no row of the wrong market, none seen once only"
  ! dumped message | grep -q 'AB' || { echo "FAILED: a text with a control byte listed"; exit 1; }
  echo "ok: no text with a control byte"
  dumped index | grep -q $'^上证综指 3214.56 .*\tpoints 1\tminute_records 1$' ||
    { echo "FAILED: the minutes against the index: $(dumped index | head -1)"; exit 1; }
  echo "ok: a minute before its index held, one beyond a fifth of the close refused"
  ;;
navigate)
  write_ini 736 10 1 "${demo_entries[@]}"
  # The runs, four at a time, each in a directory of its own.
  # Each: keys | view, sort, cursor (a code, "#N" the N-th in the view's
  # order, "*" wherever the dump's cursor is: the cursor stays on its stock
  # as prices and new stocks move the order) and the page expected (or -).
  scenarios=(
    "PGDN|沪A 代码+ * 2"
    "PGDN,PGDN,UP|沪A 代码+ * 2"
    "PGDN,PGDN,PGDN,PGUP,HOME,DOWN,DOWN|沪A 代码+ #2 1"
    "F2,F6,F6,F6,F6,F6,PGDN|深A 涨幅- * -"
    "F2,F6,F6,F6,F6,F6,F7|深A 涨幅+ * -"
    "CLICK:360:48|沪A 涨幅- * -"
    "CLICK:360:48,CLICK:360:48,CLICK:80:48|沪A 名称+ * -"
    "CLICK:300:80|沪A 代码+ 600002 1"
    "F3,END|沪B 代码+ * -"
    "600003,ENTER|个股 - - -"
    "CGQC,ENTER|个股 - - -"
    "CGQC,ENTER,ESC|沪A 代码+ 600009 1"
    "DBLCLICK:100:80|个股 - - -"
    "DBLCLICK:100:80,ESC|沪A 代码+ 600002 1"
    "DOWN,INS,DOWN,DOWN,INS,F5|自选 - - -"
  )
  # (A prefix each: the runner ends its prefix's Wine processes at its end.)
  # The keys start once 沪A fills four pages and end with the window's own
  # close, so that no run depends on how fast this machine or Wine is
  # (--seconds only bounds a run that hangs).
  start_nav() { # N KEYS
    local d="$work/nav$1" prefix="$WINEPREFIX.nav$1"
    mkdir -p "$d"
    "$root/scripts/wine-prefix.sh" "$prefix"
    vxlrcv6_ini 736 10 1 "${demo_entries[@]}" > "$prefix/drive_c/windows/vxlrcv6.ini"
    ( cd "$bin" && WINEPREFIX="$prefix" "$root/scripts/wine-run.sh" RcvBoard.exe --no-box --dump "Z:$d/dump" --records "Z:$d/records" \
        --seconds 120 --size 640x300 --watch "Z:$d/watch.txt" --days "Z:$d/days" --keys "PAGES:4,$2,CLOSE" \
        > "$d/out" 2> "$d/err";
      echo $? > "$d/rc" ) &
  }
  for ((i = 0; i < ${#scenarios[@]}; i += 4)); do
    for ((k = i; k < i + 4 && k < ${#scenarios[@]}; ++k)); do start_nav "$k" "${scenarios[k]%%|*}"; done
    wait
  done
  nav_dumped() { iconv -f gbk -t utf-8 "$work/nav$1/dump" | tr -d '\r' | sed -n "s/^$2\t//p"; }
  for ((k = 0; k < ${#scenarios[@]}; ++k)); do
    keys="${scenarios[k]%%|*}"
    d="$work/nav$k"
    [ "$(cat "$d/rc")" = 0 ] || { echo "FAILED: keys $keys: exit code $(cat "$d/rc")"; own_lines "$d/err"; exit 1; }
    python3 "$here/board_model.py" --expect "${scenarios[k]#*|}" "$d/dump" "$d/records" > "$d/check" ||
      { echo "FAILED: keys $keys:"; cat "$d/check"; exit 1; }
    echo "ok: keys $keys: $(iconv -f gbk -t utf-8 "$d/dump" | tr -d '\r' | grep '^view ')"
  done
  stock_of() { nav_dumped "$1" stock | cut -f1; }
  [ "$(stock_of 9)" = 600003 ] || { echo "FAILED: digits 600003: the stock view of $(stock_of 9)"; exit 1; }
  [ "$(stock_of 10)" = 600009 ] || { echo "FAILED: pinyin CGQC: the stock view of $(stock_of 10)"; exit 1; }
  [ "$(stock_of 12)" = 600002 ] || { echo "FAILED: a double click: the stock view of $(stock_of 12)"; exit 1; }
  echo "ok: the stock view by digits (600003), by pinyin initials (CGQC: 600009 翠皋汽车), by a double click"
  [ "$(tr -d '\r' < "$work/nav14/watch.txt" | tr '\n' ' ')" = "600002 600004 " ] ||
    { echo "FAILED: the watch list file: $(cat "$work/nav14/watch.txt")"; exit 1; }
  [ "$(nav_dumped 14 shown)" = $'600002\t600004' ] || { echo "FAILED: the watch list view shows $(nav_dumped 14 shown)"; exit 1; }
  echo "ok: the watch list: two stocks kept in its file and shown in its view"
  ;;
sizes)
  sizes=(640x480 800x600 1024x768)
  for k in 0 1 2; do
    d="$work/size$k" prefix="$WINEPREFIX.size$k"
    mkdir -p "$d"
    "$root/scripts/wine-prefix.sh" "$prefix"
    vxlrcv6_ini 736 10 1 "${demo_entries[@]}" > "$prefix/drive_c/windows/vxlrcv6.ini"
    ( cd "$bin" && WINEPREFIX="$prefix" "$root/scripts/wine-run.sh" RcvBoard.exe --no-box --dump "Z:$d/dump" \
        --records "Z:$d/records" --seconds 5 --size "${sizes[k]}" --days "Z:$d/days" > "$d/out" 2> "$d/err";
      echo $? > "$d/rc" ) &
  done
  wait
  for k in 0 1 2; do
    d="$work/size$k"
    [ "$(cat "$d/rc")" = 0 ] || { echo "FAILED: ${sizes[k]}: exit code $(cat "$d/rc")"; own_lines "$d/err"; exit 1; }
    python3 "$here/board_model.py" "$d/dump" "$d/records" > "$d/check" || { echo "FAILED: ${sizes[k]}:"; cat "$d/check"; exit 1; }
  done
  python3 - "${sizes[@]}" "$work"/size{0,1,2}/dump <<'PY'
import sys
sizes, dumps = sys.argv[1:4], sys.argv[4:]
bad = []
rows = []
for size, path in zip(sizes, dumps):
    line = next(l for l in open(path, "rb").read().decode("gbk").split("\r\n") if l.startswith("layout\t"))
    f = line.split("\t")
    # The window may be made smaller to fit its screen (of the same size).
    w, h = map(int, f[1].split("x"))
    want_w, want_h = map(int, size.split("x"))
    if w != want_w or not want_h - 40 <= h <= want_h:
        bad.append("%s: the client area is %s" % (size, f[1]))
    rows.append(int(f[2].split()[1]))
    columns = int(f[3].split()[1])
    parts = {}
    for part in f[4:]:
        name, box = part.split(" ")
        parts[name] = tuple(map(int, box.split(",")))
    for name, (l, t, r, b) in parts.items():
        if not (0 <= l < r <= w and 0 <= t < b <= h):
            bad.append("%s: %s %s lies outside the client area or is empty" % (size, name, (l, t, r, b)))
    names = sorted(parts)
    for i, a in enumerate(names):
        for b_ in names[i + 1:]:
            (l1, t1, r1, b1), (l2, t2, r2, b2) = parts[a], parts[b_]
            if l1 < r2 and l2 < r1 and t1 < b2 and t2 < b1:
                bad.append("%s: %s and %s overlap" % (size, a, b_))
    # A row is 16 pixels: the page holds as many as its part's height.
    l, t, r, b = parts["rows"]
    if (b - t) != 16 * rows[-1]:
        bad.append("%s: %d rows in %d pixels" % (size, rows[-1], b - t))
    if columns < (8 if w < 800 else 9):
        bad.append("%s: only %d columns" % (size, columns))
    print("ok: %s (client %s): %d rows a page, %d columns, %d parts, none over another, all inside" % (
        size, f[1], rows[-1], columns, len(parts)))
if not rows[0] < rows[1] < rows[2]:
    bad.append("rows per page do not follow the height: %s" % rows)
for b in bad:
    print("FAILED: " + b)
sys.exit(1 if bad else 0)
PY
  ;;
days)
  write_ini 736 10 1 "${demo_entries[@]}"
  days="$work/days"
  station() { printf 'station = 40, 1, rate=300, start=%s, date=%s, pace=60\n' "$1" "$2" > "$work/station.conf"; }
  export VXL_CARD_CONFIG="$work/station.conf"
  # 1. 14:58 on 10 June at pace 60: the close comes after 2 s.
  station 14:58:00 19980610
  run --seconds 7 --days "Z:$days"
  [ "$(cat "$work/rc")" = 0 ] || { echo "FAILED: exit code $(cat "$work/rc")"; own_lines "$work/err"; exit 1; }
  python3 "$here/day_check.py" "$days/19980610.day" "$work/records" --closed
  dumped days | grep -qE $'^writes ([2-9]|[1-9][0-9]+)\tfailures 0' || { echo "FAILED: day writes: $(dumped days)"; exit 1; }
  echo "ok: written every broadcast minute: $(dumped days | cut -f1)"
  cp "$days/19980610.day" "$work/kept.day"
  # 2. What a crash leaves: a whole 19980609.new without its .day (renamed
  # at start-up), a 19980610.new cut short beside the .day (deleted, the
  # .day untouched); then 11 June, 14:59.
  cp "$days/19980610.day" "$days/19980609.new"
  head -c 3000 "$days/19980610.day" > "$days/19980610.new"
  station 14:59:00 19980611
  run --seconds 5 --days "Z:$days"
  [ "$(cat "$work/rc")" = 0 ] || { echo "FAILED: exit code $(cat "$work/rc")"; own_lines "$work/err"; exit 1; }
  cmp -s "$days/19980609.day" "$work/kept.day" && [ ! -e "$days/19980609.new" ] ||
    { echo "FAILED: a whole .new without its .day was not renamed"; ls "$days"; exit 1; }
  cmp -s "$days/19980610.day" "$work/kept.day" && [ ! -e "$days/19980610.new" ] ||
    { echo "FAILED: a cut .new was not deleted, or the day beside it changed"; ls "$days"; exit 1; }
  echo "ok: start-up recovers a whole .new and deletes a cut one; the other days untouched"
  python3 "$here/day_check.py" "$days/19980611.day" "$work/records" --closed
  # 3. Two instances on one folder (one prefix, one Wine server: the second
  # run by wine itself, the runner's end would end the first): the second
  # keeps no day. The first exports its view (F8) and shows 600001's
  # candlesticks from the three days (F9).
  rm -f "$days/lock"
  station 14:59:00 19980611
  export VXL_WINE_XVFB=0 # one display for both
  . "$root/scripts/xvfb.sh"
  trap stop_xvfb EXIT
  start_xvfb 1024x768
  (cd "$bin" && "$root/scripts/wine-run.sh" RcvBoard.exe --no-box --dump "Z:$work/first.dump" --seconds 9 \
     --days "Z:$days" --keys "WAIT:600001,WAIT:600039,F8,600001,ENTER,F9" > "$work/first.out" 2> "$work/first.err"; echo $? > "$work/first.rc") &
  first=$!
  for _ in $(seq 200); do [ -e "$days/lock" ] && break; sleep 0.05; done
  (cd "$bin" && wine RcvBoard.exe --no-box --dump "Z:$work/second.dump" --seconds 3 --days "Z:$days" \
     > "$work/second.out" 2> "$work/second.err") || true
  wait "$first"
  [ "$(cat "$work/first.rc")" = 0 ] || { echo "FAILED: the first instance: exit $(cat "$work/first.rc")"; exit 1; }
  iconv -f gbk -t utf-8 "$work/second.dump" | grep -q '日线未保存：另一程序在用' ||
    { echo "FAILED: the second instance does not say it keeps no day"; iconv -f gbk -t utf-8 "$work/second.dump" | tail -2; exit 1; }
  iconv -f gbk -t utf-8 "$work/second.dump" | grep -q $'^days\twrites 0\t' || { echo "FAILED: the second instance wrote"; exit 1; }
  echo "ok: a second instance on the same folder keeps no day and says so"
  stock="$(iconv -f gbk -t utf-8 "$work/first.dump" | tr -d '\r' | sed -n 's/^stock\t//p')"
  grep -qE $'^600001\t.*\tcandles 3$' <<<"$stock" || { echo "FAILED: candlesticks: $stock"; exit 1; }
  grep -q '^view 日K线 ' < <(iconv -f gbk -t utf-8 "$work/first.dump" | tr -d '\r') || { echo "FAILED: not the candlestick view"; exit 1; }
  echo "ok: 600001's daily candlesticks from the three day files"
  csv="$(ls "$days"/SHA-19980611-*.csv 2>/dev/null | head -1)"
  [ -n "$csv" ] || { echo "FAILED: no CSV export in $days"; ls "$days"; exit 1; }
  head -1 "$csv" | iconv -f gbk -t utf-8 | tr -d '\r' | grep -qx '代码,名称,昨收,最新,涨跌,涨幅,最高,最低,成交量' ||
    { echo "FAILED: the CSV's header: $(head -1 "$csv" | iconv -f gbk -t utf-8)"; exit 1; }
  lines="$(($(wc -l < "$csv") - 1))"
  bad="$(sed 1d "$csv" | iconv -f gbk -t utf-8 | tr -d '\r' |
         grep -cvE '^="6[0-9]{5}",[^,]+,[0-9]+\.[0-9]{3},[0-9]+\.[0-9]{3},[-+]?[0-9]+\.[0-9]{3},[-+]?[0-9]+\.[0-9]{2}%,[0-9.]+,[0-9.]+,([0-9]+|--)$' || true)"
  [ "$lines" -ge 2 ] && [ "$bad" = 0 ] ||
    { echo "FAILED: the CSV's rows ($lines, $bad not as shown): $(sed -n 2p "$csv" | iconv -f gbk -t utf-8)"; exit 1; }
  echo "ok: the Shanghai A view exported as GBK CSV: $lines stocks"
  ;;
notices)
  write_ini 736 10 1 "${demo_entries[@]}"
  fixture_station notices notices
  run --seconds 5
  [ "$(cat "$work/rc")" = 0 ] || { echo "FAILED: exit code $(cat "$work/rc")"; own_lines "$work/err"; exit 1; }
  python3 "$here/board_model.py" --fixture --clean "$work/dump" "$work/records"
  listed="$(dumped message | sed -n 's/^.*  公告 //p')"
  ! grep -q 'P0' <<<"$listed" || { echo "FAILED: a notice with a lost part was joined: $(grep P0 <<<"$listed")"; exit 1; }
  echo "ok: a notice whose part 2 was lost is not joined (parts in order only)"
  grep -qx 'ONE' <<<"$listed" || { echo "FAILED: the notice of one part is not listed"; exit 1; }
  for k in $(seq 1 18); do
    grep -qx "N$k-AN$k-B" <<<"$listed" || { echo "FAILED: notice $k not listed whole: $listed"; exit 1; }
  done
  echo "ok: 16 notices, then two interleaved: every entry freed when its notice is whole, all 18 listed"
  ;;
damage)
  # The default broadcast clean for 40 s and with 1 % of its bytes damaged
  # (bit-error rate 0.00126, one flipped bit in about every hundredth byte)
  # for 30 s, side by side in prefixes of their own: the damaged run shows
  # no row of the wrong market, no name and no message that the clean run
  # did not show, no text with a control byte.
  for kind in clean damaged; do
    d="$work/$kind" prefix="$WINEPREFIX.$kind"
    mkdir -p "$d"
    "$root/scripts/wine-prefix.sh" "$prefix"
    vxlrcv6_ini 736 10 1 "${demo_entries[@]}" > "$prefix/drive_c/windows/vxlrcv6.ini"
    ber=0 seconds=40
    [ "$kind" = damaged ] && ber=0.00126 seconds=30
    printf 'station = 40, 1, rate=300, ber=%s, seed=5\n' "$ber" > "$d/card.conf"
    ( cd "$bin" && WINEPREFIX="$prefix" VXL_CARD_CONFIG="$d/card.conf" VXL_DRIVER_LOG="$d/driver.log" \
        "$root/scripts/wine-run.sh" RcvBoard.exe --no-box --dump "Z:$d/dump" --records "Z:$d/records" \
        --seconds "$seconds" --days "Z:$d/days" > "$d/out" 2> "$d/err"; echo $? > "$d/rc" ) &
  done
  wait
  for kind in clean damaged; do
    [ "$(cat "$work/$kind/rc")" = 0 ] || { echo "FAILED: $kind: exit code $(cat "$work/$kind/rc")"; exit 1; }
  done
  python3 "$here/board_model.py" "$work/damaged/dump" "$work/damaged/records"
  python3 - "$work/clean/dump" "$work/damaged/dump" "$work/damaged/driver.log" <<'PY'
import re, sys
def read(path):
    d = {}
    for line in open(path, "rb").read().decode("gbk").split("\r\n"):
        kind, _, rest = line.partition("\t")
        d.setdefault(kind, []).append(rest)
    return d
clean, damaged = read(sys.argv[1]), read(sys.argv[2])
log = open(sys.argv[3], errors="replace").read()
m = re.search(r"unload station_packets=(\d+) bit_errors=(\d+)", log)
packets, flips = int(m.group(1)), int(m.group(2))
first = {"沪A": "6", "深A": "03", "沪B": "9", "深B": "2"}
rows = lambda d: {tuple(r.split("\t")[:2]): r.split("\t")[2] for r in d.get("row", [])}
texts = lambda d: {m.split("  ", 1)[1] for m in d.get("message", [])}
rc, rd = rows(clean), rows(damaged)
bad = ["%s %s: a code of another market" % k for k in rd if k[1][0] not in first[k[0]]]
bad += ["%s %s: %s, the clean run shows %s" % (k + (rd[k], rc.get(k))) for k in rd if rc.get(k) != rd[k]]
bad += ["message never sent: %r" % t for t in texts(damaged) - texts(clean)]
bad += ["a control byte: %r" % t for t in texts(damaged) if any(ord(c) < 32 for c in t)]
for b in bad[:10]:
    print("FAILED: " + b)
status = damaged["status"][0]
print("%s: %d of %d bytes damaged (%.2f %%); %d rows, %d messages, all as the clean run shows them; %s" % (
    "ok" if not bad else "FAILED", flips, packets * 41, 100.0 * flips / (packets * 41), len(rd),
    len(texts(damaged)), " ".join(status.split("  ")[3:6])))
sys.exit(1 if bad or not 0.008 < flips / (packets * 41) < 0.012 else 0)
PY
  ;;
*)
  echo "unknown case $case_name"; exit 2 ;;
esac
