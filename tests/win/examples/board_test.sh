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
*)
  echo "unknown case $case_name"; exit 2 ;;
esac
