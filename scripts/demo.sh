#!/usr/bin/env bash
# The main job, from a fresh Debian machine: installs what is missing, builds
# the Windows binaries, makes a Wine prefix in Windows 98 mode with the
# Chinese locale and font, puts the stand-in driver next to the programs,
# writes vxlrcv6.ini as the setup program would (Shanghai and Shenzhen
# quotations and the short messages selected), and runs the example
# application RcvExample.exe under Wine against the virtual card: records
# live, interrupt-driven, then the statistics.
#
#   scripts/demo.sh [--seconds N] [--json] [--raw] [--poll] [--exports] [--gui]
#                   [--board] [--replay FILE [--speed K] [--loop] [--max-gap S]]
#
#   --seconds N  how long to receive (default 10)
#   --json       the example's JSON output (one object per record)
#   --raw        quotation rows in hexadecimal as received, not decoded
#   --poll       read on a timer instead of on the driver's notification
#   --exports    also print the export tables of the two DLLs
#   --gui        run the setup program Tavcon.exe instead: on $DISPLAY when
#                set, otherwise under Xvfb, taking screenshots into
#                build/win32/demo/screenshots/gui/
#   --board      run the quote board RcvBoard.exe instead: on $DISPLAY when
#                set (until its window is closed, or --seconds), otherwise
#                under Xvfb for --seconds, with a screenshot every 5 s in
#                build/win32/demo/screenshots/board/ and what the window
#                showed at the end printed
#   --replay FILE  the virtual card's station plays a capture file (VxlCap.exe)
#                  at its recorded timing instead of the default broadcast;
#                  --speed K K times faster (0: as fast as the example reads),
#                  --loop over and over, --max-gap S no silence longer than
#                  S seconds (a lunch break). A file that cannot be played
#                  (a directory, missing, unreadable, not a capture) ends
#                  the demo with its reason (exit 7, no card). A time stamp
#                  that steps back or more than a day ahead plays one TV
#                  line after the packet before: the first is told as the
#                  replay meets it, and the end counts them beside the
#                  packets the card's FIFO lost.
#   --lan N      a trading room instead (root; Linux network namespaces): the
#                relay VxlRelay.exe with the virtual card in one namespace,
#                N terminals running RcvExample.exe with the network build
#                net/VxlRcv.dll in namespaces of their own, keyed checks on;
#                prints each terminal's counts beside the card PC's own
#                receiver's (docs/lan.md)
#
#   VXL_DEMO_DIR=DIR  the programs, logs and screenshots go into DIR and the
#                     Wine prefix into DIR/prefix, instead of build/win32/demo
#                     and build/win32/wine/demo (two demos at once each need
#                     their own)
#   VXL_BUILT=1       the Windows binaries are built already (a ctest fixture
#                     or scripts/test.sh built them): no package installation,
#                     no build
set -euo pipefail
caller="$PWD"
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
jobs="$(nproc)"

seconds=10
seconds_given=0
lan=
board=0
replay=
speed=1
loop=no
max_gap=
gui=0
exports=0
example_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="${2:?--seconds needs a number}"; seconds_given=1; shift 2 ;;
    --json) example_args+=(--json); shift ;;
    --raw) example_args+=(--raw); shift ;;
    --board) board=1; shift ;;
    --lan) lan="${2:?--lan needs a number of terminals}"; shift 2 ;;
    --poll) example_args+=(--poll); shift ;;
    --exports) exports=1; shift ;;
    --gui) gui=1; shift ;;
    --replay) replay="${2:?--replay needs a capture file}"; shift 2 ;;
    --speed) speed="${2:?--speed needs a number}"; shift 2 ;;
    --loop) loop=yes; shift ;;
    --max-gap) max_gap="${2:?--max-gap needs a number of seconds}"; shift 2 ;;
    -h|--help) sed -n '2,50p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "demo.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
done
case "$seconds" in ''|*[!0-9.]*) echo "demo.sh: --seconds needs a number" >&2; exit 2 ;; esac
case "$speed" in ''|*[!0-9.]*) echo "demo.sh: --speed needs a number" >&2; exit 2 ;; esac
if [ -n "$max_gap" ] && ! awk -v s="$max_gap" 'BEGIN { exit !(s ~ /^[0-9]*\.?[0-9]+$/ && s > 0) }'; then
  echo "demo.sh: --max-gap needs a number of seconds above 0" >&2; exit 2
fi
if [ -z "$replay" ] && { [ -n "$max_gap" ] || [ "$loop" = yes ]; }; then
  echo "demo.sh: --loop and --max-gap go with --replay FILE" >&2; exit 2
fi

# A capture that cannot be played ends the demo at once with exit 7 and its
# reason; one that opens but is no capture is told by the virtual card.
if [ -n "$replay" ]; then
  case "$replay" in /*) ;; *) replay="$caller/$replay" ;; esac
  why=
  if [ -d "$replay" ]; then why="it is a directory"
  elif [ ! -e "$replay" ]; then why="no such file"
  elif [ ! -f "$replay" ]; then why="not a regular file"
  elif ! head -c 1 "$replay" >/dev/null 2>&1; then why="cannot read it"
  fi
  if [ -n "$why" ]; then
    echo "demo.sh: cannot replay $replay: $why" >&2
    exit 7
  fi
fi

say() { echo "== $*" >&2; }

# The LAN edition: its own mode, on the trading room's script.
if [ -n "$lan" ]; then
  case "$lan" in ''|*[!0-9]*|0) echo "demo.sh: --lan needs a number of terminals from 1" >&2; exit 2 ;; esac
  say "set-up: packages, locale"
  scripts/setup-deps.sh
  say "build: Windows binaries (MinGW-w64, i686)"
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 -j "$jobs" >/dev/null
  export VXL_WINE_TEMPLATES="$root/build/win32/wine/templates"
  scripts/wine-prefix.sh --templates >/dev/null
  say "a relay and $lan terminals on a LAN of network namespaces, for ${seconds%.*} s"
  exec scripts/lan-room.sh --terminals 0 --wine "$lan" --seconds "${seconds%.*}" --key --direct
fi

# A private X server when there is no display (start_xvfb).
. scripts/xvfb.sh
trap stop_xvfb EXIT

if [ "${VXL_BUILT:-0}" != 1 ]; then
  say "set-up: packages, locale"
  scripts/setup-deps.sh

  say "build: Windows binaries (MinGW-w64, i686)"
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 -j "$jobs" >/dev/null
fi
bin="$root/build/win32/bin"
for dll in VxlRcv Tavcon6; do
  if [ "$exports" = 1 ]; then
    echo "== $dll.dll =="
    i686-w64-mingw32-objdump -p "$bin/$dll.dll" |
      sed -n '/^Name /p;/\[Ordinal\/Name Pointer\] Table/,/^$/p;/DLL Name:/p'
  fi
  python3 scripts/check-dll.py "$bin/$dll.dll" >&2
done

# The programs, the two DLLs and the stand-in driver side by side, as an
# installation would have them (Wine loads vxlrcv.vxd from the program's
# directory when VxlRcv.dll opens \\.\VXLRCV.VXD).
demo="${VXL_DEMO_DIR:-$root/build/win32/demo}"
mkdir -p "$demo"
if [ ! -e "$bin/vxlrcv.vxd" ]; then
  echo "demo.sh: the stand-in driver vxlrcv.vxd was not built" >&2
  exit 1
fi
cp "$bin/vxlrcv.vxd" "$demo/vxlrcv.vxd"
for f in RcvExample.exe RcvBoard.exe VxlRcv.dll Tavcon6.dll Tavcon.exe; do
  [ -e "$bin/$f" ] && cp "$bin/$f" "$demo/"
done

say "Wine prefix: 32-bit, Windows 98 mode, code page 936, CJK font"
prefix="$root/build/win32/wine/demo"
[ -z "${VXL_DEMO_DIR:-}" ] || prefix="$demo/prefix"
export WINEPREFIX="$prefix" VXL_WINE_WIN98=1
. scripts/wine-env.sh
export VXL_WINE_TEMPLATES="$root/build/win32/wine/templates"
scripts/wine-prefix.sh "$WINEPREFIX"

# vxlrcv6.ini in the Windows directory, as the setup program writes it.
# The virtual card sits at 2E0 (736), line 10, and its station on channel
# 40 sends magazine 1.
ini="$WINEPREFIX/drive_c/windows/vxlrcv6.ini"
scripts/vxlrcv6-ini.sh --demo > "$ini"
say "configuration: $ini (Shanghai and Shenzhen quotations 2,1 3,1 12,2 13,2; short messages 0,2 .. 7,2)"

cd "$demo"
# Each mode's screenshots go to a folder of its own, screenshots/MODE/: a
# run replaces the ones its mode took before, never another mode's.
shots_folder() { shots="$demo/screenshots/$1"; mkdir -p "$shots"; rm -f "$shots"/*.png; }
# A screenshot of the private X server's screen into $shots, told.
shot() { import -window root "$shots/$1.png" 2>/dev/null && echo "screenshot $shots/$1.png"; }

if [ "$gui" = 1 ]; then
  if [ ! -e Tavcon.exe ]; then
    echo "demo.sh: the setup program Tavcon.exe was not built" >&2
    exit 1
  fi
  if [ -n "${DISPLAY:-}" ]; then
    say "running Tavcon.exe on $DISPLAY (确定 or 取消 in its dialog ends it)"
    exec "$root/scripts/wine-run.sh" Tavcon.exe
  fi
  shots_folder gui
  say "no DISPLAY: running Tavcon.exe under Xvfb for $seconds s, screenshots in $shots"
  start_xvfb || { echo "demo.sh: could not start Xvfb" >&2; exit 1; }
  # A virtual desktop draws the title bars that a bare X server lacks; it
  # fills the screen, so the screenshots have no band around it.
  "$root/scripts/wine-run.sh" explorer /desktop=vxl,1024x768 Tavcon.exe > "$demo/tavcon.log" 2>&1 &
  run=$!
  # The settings dialog with its reception counters, every 5 s.
  end=$(awk -v s="$seconds" 'BEGIN{print int(s)}')
  sleep 5; shot "tavcon-05s"
  for t in $(seq 10 5 "$end"); do sleep 5; shot "tavcon-${t}s"; done
  kill "$run" 2>/dev/null || true
  wait "$run" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  exit 0
fi

# The drain's rate under Wine on this machine, when scripts/bench-wine-rate.sh
# has measured it: warn when the capture's mean rate times the speed is
# above it; without a measurement say so, and let the loss count tell.
rate_file="$root/build/win32/drain-rate.txt"
u64_at() { od -An -t u8 -j "$2" -N 8 "$1" | tr -d ' '; }
replay_rate_check() {
  local file="$1" speed="$2" size hs n last measured=
  size=$(stat -c %s "$file")
  [ "$size" -ge 64 ] || return 0
  hs=$(od -An -t u2 -j 10 -N 2 "$file" | tr -d ' ')
  [ "$size" -ge "$hs" ] || return 0
  n=$(( (size - hs) / 49 ))
  [ "$n" -ge 2 ] || return 0
  last=$(u64_at "$file" $(( hs + (n - 1) * 49 )))
  if [ "$last" = 18446744073709551615 ]; then # the closing record: its end time
    last=$(u64_at "$file" $(( hs + (n - 1) * 49 + 33 )))
    n=$((n - 1))
  fi
  [ -r "$rate_file" ] && measured="$(awk 'NR == 1 && $1 ~ /^[0-9]+$/ {print $1}' "$rate_file")"
  awk -v n="$n" -v us="$last" -v k="$speed" -v max="$measured" 'BEGIN {
    if (us <= 0 || k <= 0) exit 0
    rate = n * 1e6 / us
    # A time stamp far ahead makes the mean meaningless: no figure.
    if (rate * k < 1) exit 0
    if (max == "")
      printf "== %.0f packets/s recorded x speed %s = %.0f/s; the drain rate under Wine on this machine is not measured (scripts/bench-wine-rate.sh measures it): the FIFO count at the end tells\n", rate, k, rate * k > "/dev/stderr"
    else if (rate * k > max)
      printf "== warning: %.0f packets/s recorded x speed %s = %.0f/s, above the %d/s the reader drains under Wine on this machine (measured by scripts/bench-wine-rate.sh): the card'"'"'s FIFO may lose packets once it is full (use a lower --speed, or --speed 0)\n", rate, k, rate * k, max > "/dev/stderr"
  }'
}

mode="interrupt-driven"
[[ " ${example_args[*]:-} " == *" --poll "* ]] && mode="polled on a timer"
if [ -n "$replay" ]; then
  printf 'station = 40, 1, capture=%s, speed=%s, loop=%s%s\n' "$replay" "$speed" "$loop" \
    "${max_gap:+, max_gap=$max_gap}" > "$demo/replay.conf"
  export VXL_CARD_CONFIG="$demo/replay.conf" VXL_DRIVER_LOG="$demo/replay.driver.log"
  say "replaying $replay (speed $speed, loop $loop${max_gap:+, gaps of at most $max_gap s}) on channel 40, magazine 1"
  rm -f "$VXL_DRIVER_LOG"
  replay_rate_check "$replay" "$speed" || true
fi
# The quote board: on the user's display, or under Xvfb with screenshots.
run_board() {
  if [ -n "${DISPLAY:-}" ]; then
    say "running RcvBoard.exe on $DISPLAY$([ "$seconds_given" = 1 ] && echo " for $seconds s" || echo " (closing its window ends it)")"
    local args=()
    [ "$seconds_given" = 1 ] && args=(--seconds "$seconds")
    "$root/scripts/wine-run.sh" RcvBoard.exe "${args[@]}"
    return
  fi
  local shots end t
  shots_folder board
  rm -f "$demo/board.txt"
  say "no DISPLAY: running RcvBoard.exe under Xvfb for $seconds s, screenshots in $shots"
  start_xvfb || { echo "demo.sh: could not start Xvfb" >&2; return 1; }
  "$root/scripts/wine-run.sh" explorer /desktop=vxl,1024x768 RcvBoard.exe --seconds "$seconds" --no-box \
    --dump "Z:$demo/board.txt" > "$demo/board.log" 2>&1 &
  local run=$!
  end=$(awk -v s="$seconds" 'BEGIN{print int(s)}')
  for t in $(seq 5 5 "$end"); do
    sleep 5
    shot "board-$(printf %02d "$t")s"
  done
  wait "$run" 2>/dev/null || true
  [ -s "$demo/board.txt" ] || { echo "demo.sh: the board wrote nothing (see $demo/board.log)" >&2; return 1; }
  # What the window showed at the end, as text.
  echo "== what the board showed after $seconds s ($demo/board.txt):"
  iconv -f gbk -t utf-8 "$demo/board.txt" | tr -d '\r' | tr '\t' ' '
  if grep -q "^error	error: " "$demo/board.txt"; then return 7; fi
}

rc=0
if [ "$board" = 1 ]; then
  trap 'true' INT
  run_board || rc=$?
else
say "receiving for $seconds s: RcvExample.exe under Wine, $mode"
# Wine needs an X display even for the example's hidden window; a private
# one keeps the run independent of the user's.
start_xvfb || { echo "demo.sh: could not start Xvfb" >&2; exit 1; }
# Ctrl+C reaches the example, which prints its statistics and ends.
trap 'true' INT
"$root/scripts/wine-run.sh" RcvExample.exe --seconds "$seconds" "${example_args[@]}" || rc=$?
fi
if [ -n "$replay" ]; then
  log="$(tr -d '\r' < "$VXL_DRIVER_LOG" 2>/dev/null || true)"
  reason="$(sed -n 's/^error: config [^:]*: //p' <<<"$log" | head -n1)"
  if [ -n "$reason" ]; then
    echo "demo.sh: cannot replay $replay: ${reason% (the card answers as absent)}" >&2
    exit 7
  fi
  unload="$(grep '^unload ' <<<"$log" | tail -n1)"
  field() { sed -n "s/.* $1=\([0-9]*\).*/\1/p" <<<"$unload"; }
  lost="$(field lost)"
  if [ -n "$lost" ]; then
    sent="$(field station_packets)" read="$(field packets_read)" fifo="$(field fifo)" steps="$(field replay_steps)"
    # The first step was told by the stand-in driver as the replay met it.
    damaged=
    [ -z "$steps" ] || [ "$steps" = 0 ] ||
      damaged=" ($steps records with damaged time stamps among them, each played one TV line after the packet before)"
    if [ "$lost" = 0 ]; then
      say "the card's FIFO lost 0 packets: the example read all ${sent:-?} the station played$damaged"
    else
      say "the card's FIFO lost $lost packets: the replay ran faster than the example drained (the station played ${sent:-?}, the example read ${read:-?}; the FIFO holds ${fifo:-?})$damaged"
    fi
  fi
fi
exit $rc
