#!/usr/bin/env bash
# The example application under Wine against the virtual card, one case per
# run (ctest gives each its own prefix in WINEPREFIX, in Windows 98 mode and
# with an X display of its own):
#
#   default     the default broadcast, JSON output: records of every selected
#               item and no others, lines that parse, statistics that agree
#               with what the card handed over (the stand-in driver's log)
#   poll        a card without interrupt operation, read on a timer
#   no_card     an empty slot: exit code 7 and its line
#   bad_config  port 768, line 9, magazine 264: exit code 6 and the line
#   binding     library missing (exit 3), export missing (exit 4)
#   troubles    the guide's troubleshooting cases: a port with no card, an
#               interrupt line that is not the card's, a magazine or a
#               channel that carries nothing
#   minimal     the smallest application (import library): card kind, then
#               records of the selected items; with a card of kind 4, which
#               raises no interrupts, the same records by polling; RcvBind,
#               the same bound at run time, and its exit code 3 without the
#               library
#   msvc_abi    RcvMinimal.c compiled by clang for i386-pc-windows-msvc,
#               linked by lld-link against the MSVC-format VxlRcv.lib, run
#               against the virtual card
#   pipe        `RcvExample --json | head -2` ends: the closed output ends
#               the run, and the statistics go to stderr
#   notices     notices in parts played once as a capture (board_packets.cpp's
#               "notices"): a notice of one part is printed as its record,
#               never as a joined notice; one with a lost part is never
#               joined; 16 whole notices, then two interleaved, all 18 joined
#   rejected    records its readers refuse (board_packets.cpp's damaged
#               ones) are marked "[rejected: ...]", the good ones are not
#   interrupt   Ctrl+C (SIGINT, which Wine turns into CTRL_C_EVENT) ends the
#               run early with the statistics and exit code 0
set -euo pipefail
case_name="$1"
bin="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
. "$root/tests/win/support/wine_case.sh"

# Runs the example; stdout, stderr and the exit code land in $work.
run() {
  local rc=0
  (cd "$bin" && VXL_DRIVER_LOG="$work/driver.log" "$root/scripts/wine-run.sh" RcvExample.exe "$@") \
    > "$work/out" 2> "$work/err" || rc=$?
  echo "$rc" > "$work/rc"
}

# Expects exit code $1 and a single error line on stderr matching $2.
expect_failure() {
  local rc
  rc="$(cat "$work/rc")"
  local line
  line="$(own_lines "$work/err")"
  if [ "$rc" != "$1" ]; then echo "FAILED: exit code $rc, expected $1; stderr: $line"; exit 1; fi
  if [ "$(printf '%s\n' "$line" | grep -c .)" != 1 ] || ! grep -q -- "$2" <<<"$line"; then
    echo "FAILED: stderr is not the one line /$2/:"; printf '%s\n' "$line"; exit 1
  fi
  echo "ok: exit $rc: $line"
}

case "$case_name" in
default)
  write_ini 736 10 1 "${demo_entries[@]}"
  run --json --seconds 6
  [ "$(cat "$work/rc")" = 0 ] || { echo "FAILED: exit code $(cat "$work/rc")"; own_lines "$work/err"; exit 1; }
  python3 "$here/check_records.py" "$work/out" "$work/driver.log"
  ;;
poll)
  write_ini 736 10 1 "${demo_entries[@]}"
  export VXL_CARD_CONFIG="$here/polled.conf"
  run --json --poll 50 --seconds 5
  [ "$(cat "$work/rc")" = 0 ] || { echo "FAILED: exit code $(cat "$work/rc")"; own_lines "$work/err"; exit 1; }
  python3 "$here/check_records.py" --polled "$work/out" "$work/driver.log"
  ;;
no_card)
  write_ini 736 10 1 "${demo_entries[@]}"
  export VXL_CARD_CONFIG="$here/no_card.conf"
  run --seconds 2
  expect_failure 7 '^error: no receiver card answered at port 2E0 '
  ;;
bad_config)
  write_ini 768 9 264 "${demo_entries[@]}"
  run --seconds 2
  expect_failure 6 '^error: bad configuration: base port 768 .* is neither 480 (1E0) nor 736 (2E0)$'
  write_ini 480 9 264 "${demo_entries[@]}"
  run --seconds 2
  expect_failure 6 '^error: bad configuration: interrupt line 9 .* is none of 5, 7, 10, 11, 12, 15$'
  write_ini 736 10 264 "${demo_entries[@]}"
  run --seconds 2
  expect_failure 6 '^error: bad configuration: magazine 8 .* is above 7$'
  ;;
binding)
  run --library NoSuch.dll
  expect_failure 3 '^error: cannot load the receiver library NoSuch.dll '
  run --library Tavcon6.dll
  expect_failure 4 '^error: Tavcon6.dll has no export InitRcv '
  ;;
troubles)
  # A stats line's field: stat packets, stat notifications, ...
  stat() { sed -n "s/^stats: .* $1 \([0-9]*\).*/\1/p" "$work/out"; }
  expect_quiet() {
    [ "$(cat "$work/rc")" = 0 ] || { echo "FAILED: $1: exit code $(cat "$work/rc")"; exit 1; }
    if [ "$(stat packets)" != 0 ] || ! grep -q '; no records$' "$work/out"; then
      echo "FAILED: $1: $(grep '^stats' "$work/out")"; exit 1
    fi
    echo "ok: $1: $(grep '^stats' "$work/out" | cut -c1-90)"
  }
  write_ini 480 10 1 "${demo_entries[@]}"
  run --seconds 2
  expect_failure 7 '^error: no receiver card answered at port 1E0 '
  hint() {
    own_lines "$work/err" | grep -q "^note: $1" || { echo "FAILED: no hint /$1/ on stderr: $(own_lines "$work/err")"; exit 1; }
  }
  # The card interrupts on 10, nothing is posted for 5: after 3 s the
  # example reads once by polling and finds data.
  write_ini 736 5 1 "${demo_entries[@]}"
  run --seconds 5
  [ "$(cat "$work/rc")" = 0 ] && [ "$(stat notifications)" = 0 ] && [ "$(stat packets)" -gt 0 ] ||
    { echo "FAILED: interrupt line 5: $(grep '^stats' "$work/out")"; exit 1; }
  hint 'data arrives when polled, but no notification from the driver: interrupt line 5 may not be'
  echo "ok: interrupt line 5, card on 10: $(grep '^stats' "$work/out" | cut -c1-90)"
  write_ini 736 10 2 "${demo_entries[@]}"
  run --seconds 4
  expect_quiet "magazine 2, station sends 1"
  hint 'no data at all: nothing on magazine 2 of channel 40'
  CHANNEL=41 write_ini 736 10 1 "${demo_entries[@]}"
  run --seconds 4
  expect_quiet "channel 41, station on 40"
  hint 'no data at all: nothing on magazine 1 of channel 41' 
  ;;
minimal)
  write_ini 736 10 1 "${demo_entries[@]}"
  for run in RcvMinimal:202 RcvMinimal:4 RcvBind:202 RcvBind:4; do
    program="${run%:*}" kind="${run#*:}"
    first="card kind 202"
    unset VXL_CARD_CONFIG
    if [ $kind = 4 ]; then
      printf 'kind = 4\n' > "$work/kind4.conf"
      export VXL_CARD_CONFIG="$work/kind4.conf"
      first="card kind 4, polling"
    fi
    rc=0
    (cd "$bin" && VXL_DRIVER_LOG="$work/driver.log" "$root/scripts/wine-run.sh" "$program.exe" 3) \
      > "$work/out.crlf" 2> "$work/err" || rc=$?
    tr -d '\r' < "$work/out.crlf" > "$work/out" # the C runtime's text mode writes CRLF
    [ "$rc" = 0 ] && [ "$(head -n1 "$work/out")" = "$first" ] ||
      { echo "FAILED: kind $kind: exit $rc: $(head -n1 "$work/out") $(own_lines "$work/err")"; exit 1; }
    for item in 2,1 3,1 12,2 13,2; do
      grep -q "^$item: 30 bytes$" "$work/out" || { echo "FAILED: kind $kind: no $item records"; exit 1; }
    done
    grep -qE '^[0-7],2: [0-9]+ bytes$' "$work/out" || { echo "FAILED: kind $kind: no short messages"; exit 1; }
    if [ $kind = 4 ] && grep -q '^post ' "$work/driver.log"; then
      echo "FAILED: kind 4: the driver posted notifications"; exit 1
    fi
    echo "ok: $program, card kind $kind: $(($(wc -l < "$work/out") - 1)) records"
  done
  cp "$bin/RcvBind.exe" "$work/"
  rc=0
  (cd "$work" && "$root/scripts/wine-run.sh" RcvBind.exe 1) > "$work/out" 2> "$work/err" || rc=$?
  [ "$rc" = 3 ] && own_lines "$work/err" | grep -q '^cannot load VxlRcv.dll' ||
    { echo "FAILED: RcvBind without the library: exit $rc: $(own_lines "$work/err")"; exit 1; }
  echo "ok: RcvBind without the library: exit 3"
  ;;
msvc_abi)
  write_ini 736 10 1 "${demo_entries[@]}"
  sdk="$work/sdk"
  "$here/msvc/make-sdk.sh" "$sdk"
  mkdir -p "$work/msvc"
  cp "$root/examples/RcvMinimal.c" "$work/msvc/"
  (cd "$work/msvc" &&
    clang --target=i386-pc-windows-msvc -fgnuc-version=4.2.1 -D_X86_ -D__USE_MINGW_ANSI_STDIO=0 \
      -isystem /usr/share/mingw-w64/include -I"$root/include" -std=c89 -Wall -Werror -c RcvMinimal.c \
      -o RcvMinimal.obj &&
    lld-link /nologo /subsystem:console "/libpath:$sdk" /out:RcvMinimal.exe RcvMinimal.obj \
      "$bin/../lib/VxlRcv.lib" user32.lib libcmt.lib) || { echo "FAILED: the MSVC-ABI build"; exit 1; }
  cp "$bin/VxlRcv.dll" "$bin/vxlrcv.vxd" "$work/msvc/"
  rc=0
  (cd "$work/msvc" && "$root/scripts/wine-run.sh" RcvMinimal.exe 3) > "$work/out.crlf" 2> "$work/err" || rc=$?
  tr -d '\r' < "$work/out.crlf" > "$work/out"
  [ "$rc" = 0 ] && [ "$(head -n1 "$work/out")" = "card kind 202" ] ||
    { echo "FAILED: exit $rc: $(head -n1 "$work/out") $(own_lines "$work/err")"; exit 1; }
  for item in 2,1 3,1 12,2 13,2; do
    grep -q "^$item: 30 bytes$" "$work/out" || { echo "FAILED: no $item records"; exit 1; }
  done
  echo "ok: RcvMinimal through clang (MSVC ABI), lld-link and VxlRcv.lib: $(($(wc -l < "$work/out") - 1)) records"
  ;;
pipe)
  write_ini 736 10 1 "${demo_entries[@]}"
  rc=0
  (cd "$bin" && timeout 60 "$root/scripts/wine-run.sh" RcvExample.exe --json | head -2) \
    > "$work/out" 2> "$work/err" || rc=$?
  [ "$rc" = 0 ] || { echo "FAILED: RcvExample --json | head -2 did not end by itself (exit $rc)"; exit 1; }
  [ "$(wc -l < "$work/out")" = 2 ] && head -n1 "$work/out" | grep -q '^{"card":202,' ||
    { echo "FAILED: output: $(cat "$work/out")"; exit 1; }
  own_lines "$work/err" | grep -q '^{"stats":{"seconds":' || { echo "FAILED: no statistics on stderr: $(own_lines "$work/err")"; exit 1; }
  echo "ok: the closed pipe ended the run: $(grep '^{"stats"' "$work/err" | cut -c1-80)"
  ;;
notices)
  write_ini 736 10 1 "${demo_entries[@]}"
  fixture_station notices notices
  run --seconds 4
  [ "$(cat "$work/rc")" = 0 ] || { echo "FAILED: exit code $(cat "$work/rc")"; own_lines "$work/err"; exit 1; }
  joined="$(tr -d '\r' < "$work/out" | sed -n 's/^[0-9:.]* *[0-9A-F]*,[45] *notice, \([0-9]*\) parts: "\(.*\)"$/\1 \2/p')"
  ! grep -q 'P0' <<<"$joined" || { echo "FAILED: a notice with a lost part was joined: $joined"; exit 1; }
  ! grep -q '^1 ' <<<"$joined" || { echo "FAILED: a notice of one part printed as joined: $(grep '^1 ' <<<"$joined")"; exit 1; }
  for k in $(seq 1 18); do
    [ "$(grep -cx "2 N$k-AN$k-B" <<<"$joined")" = 2 ] ||
      { echo "FAILED: notice $k not joined twice (once a round): $(grep "N$k-" <<<"$joined")"; exit 1; }
  done
  echo "ok: one-part notices not joined, a lost part never joined, 18 notices joined in each round"
  ;;
rejected)
  write_ini 736 10 1 "${demo_entries[@]}"
  fixture_station board
  run --seconds 4
  [ "$(cat "$work/rc")" = 0 ] || { echo "FAILED: exit code $(cat "$work/rc")"; own_lines "$work/err"; exit 1; }
  out="$(tr -d '\r' < "$work/out")"
  marked="$(grep -c '\[rejected: ' <<<"$out" || true)"
  # The damaged ones of the selected items: three rows and a clock
  # (board_packets.cpp; its minutes are of an item the demo does not select).
  [ "$marked" = 4 ] || { echo "FAILED: $marked records marked rejected, 4 are damaged:"; grep rejected <<<"$out"; exit 1; }
  grep -q '600217 .*  last 23.361 .*prev 23.400$' <<<"$out" || { echo "FAILED: the good row is not shown as read"; exit 1; }
  grep -q '^[0-9:.]* 10001,5 .*"20261318 093012"  \[rejected: not a broadcast clock\]$' <<<"$out" ||
    { echo "FAILED: the month-13 clock is not marked"; grep 10001,5 <<<"$out"; exit 1; }
  echo "ok: the 4 damaged records marked rejected, the good ones not"
  ;;
interrupt)
  write_ini 736 10 1 "${demo_entries[@]}"
  (cd "$bin" && exec "$root/scripts/wine-run.sh" RcvExample.exe > "$work/out" 2> "$work/err") &
  runner=$!
  # The Windows program is the Wine process that wine-run.sh starts.
  program=
  for _ in $(seq 1200); do # ends as soon as the card line is there
    program=
    for p in $(pgrep -P "$runner" || true); do
      [ "$(cat "/proc/$p/comm" 2>/dev/null)" = Xvfb ] || program="$p"
    done
    if [ -n "$program" ] && grep -q '^card kind' "$work/out" 2>/dev/null; then break; fi
    sleep 0.1
  done
  sleep 2
  echo "Ctrl+C to process $program ($(cat "/proc/$program/comm" 2>/dev/null))"
  kill -INT "$program"
  rc=0
  wait "$runner" || rc=$?
  if [ "$rc" != 0 ] || ! grep -q '^stats: ' "$work/out"; then
    echo "FAILED: after Ctrl+C: exit code $rc, last line: $(tail -n1 "$work/out")"; exit 1
  fi
  echo "ok: Ctrl+C: $(grep '^stats: ' "$work/out" | cut -c1-100)"
  ;;
*)
  echo "unknown case $case_name"; exit 2 ;;
esac
