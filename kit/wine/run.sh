#!/usr/bin/env bash
# Runs a Windows program of the kit, or your own, under Wine against the
# virtual card of the stand-in driver:
#
#   wine/run.sh bin/RcvExample.exe --seconds 10
#   wine/run.sh examples/RcvMinimal.exe 5
#   VXL_CARD_CONFIG=wine/cards/kind4.conf wine/run.sh bin/RcvMinimal.exe 5
#   wine/run.sh --seconds 60 bin/Tavcon.exe
#
# On first use it makes the Wine prefix (WINEPREFIX, default wine/prefix in
# the kit) with wine/make-prefix.sh: 32-bit, Windows 98 mode (so that
# \\.\VXLRCV.VXD loads the stand-in driver), made to look like a Chinese
# Windows 98 (fonts, colours). On every run it puts VxlRcv.dll, Tavcon6.dll
# and the stand-in driver wine/vxlrcv.vxd into the prefix's system directory,
# copies wine/vxlrcv6.ini to the Windows directory unless one is there
# already (the setup program rewrites it), runs Wine with code page 936
# (LANG=zh_CN.UTF-8) and, when there is no X display, starts a private Xvfb
# (one for all runs in the prefix at the same time; the last one out ends
# it). --seconds N ends the program after N seconds; without an X display a
# window nobody sees otherwise stays until Ctrl+C; a program with windows
# runs there in a Wine virtual desktop, which draws captions and frames as
# Windows does (the server has no window manager). Making the prefix takes
# about 16 s and 590 MB of disk, once. Runs at the same time in one prefix
# leave each other alone.
#
# The program is a file: as given, or with .exe added, as Windows finds it.
# When there is none, run.sh says which files it looked for and exits 127;
# a directory or a file that is no Windows program, exit 126.
#
# Needs 32-bit Wine (Debian: dpkg --add-architecture i386; apt-get install
# wine wine32:i386), the zh_CN.UTF-8 locale, and Xvfb when headless; the
# fonts fonts-wine, fonts-arphic-gbsn00lp and fonts-arphic-uming make the
# setup program look as on Windows 98 (and the last one draws the GBK
# characters outside GB2312 that the second lacks).
set -euo pipefail
kit="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
usage() { sed -n '2,34p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
seconds=
if [ "${1:-}" = --seconds ]; then
  seconds="${2:-}"
  case "$seconds" in ''|*[!0-9]*) usage ;; esac
  shift 2
fi
[ $# -ge 1 ] || usage

# The program, checked before anything is made or started (Wine itself would
# end with a bare c0000135).
program="$1"
shift
if [ ! -e "$program" ] && [ -e "$program.exe" ] && [[ "$program" != *.[eE][xX][eE] ]]; then program="$program.exe"; fi
if [ ! -e "$program" ]; then
  looked="$(realpath -m -- "$program")"
  [[ "$program" == *.[eE][xX][eE] ]] || looked+=" and $looked.exe"
  echo "run.sh: no program $program: looked for $looked" >&2
  exit 127
fi
if [ -d "$program" ]; then
  echo "run.sh: $program is a directory, not a program (for example: wine/run.sh bin/RcvExample.exe)" >&2
  exit 126
fi
if [ "$(head -c 2 -- "$program" 2>/dev/null)" != MZ ]; then
  echo "run.sh: $(realpath -- "$program") is not a Windows program (no MZ header)" >&2
  exit 126
fi

export WINEPREFIX="${WINEPREFIX:-$kit/wine/prefix}"
command -v wine >/dev/null || { echo "run.sh: wine is not installed" >&2; exit 1; }

# 32-bit Wine, code page 936 (GBK texts reach the profile functions and
# dialogs unchanged): wine/wine-env.sh.
. "$kit/wine/wine-env.sh"
[ "$wine_locale" = 1 ] ||
  echo "run.sh: no zh_CN.UTF-8 locale (localedef -i zh_CN -f UTF-8 zh_CN.UTF-8): Chinese texts will be wrong" >&2

[ -e "$WINEPREFIX/.vxl-ready" ] || echo "run.sh: making the Wine prefix $WINEPREFIX (Windows 98 mode; about 16 s and 590 MB, once)" >&2
VXL_WINE_WIN98=1 "$kit/wine/make-prefix.sh" "$WINEPREFIX"
system="$WINEPREFIX/drive_c/windows/system32"
[ -d "$WINEPREFIX/drive_c/windows/system" ] && [ ! -d "$system" ] && system="$WINEPREFIX/drive_c/windows/system"
# A changed file replaces the old one whole (a run at the same time keeps
# the one it has loaded).
# The stand-in driver lives here in wine/, not in bin/: Wine in Windows 98
# mode finds \\.\VXLRCV.VXD on the DLL search path, system directory included.
for f in bin/VxlRcv.dll bin/Tavcon6.dll wine/vxlrcv.vxd; do
  name="$(basename "$f")"
  if ! cmp -s "$kit/$f" "$system/$name"; then
    cp "$kit/$f" "$system/$name.$$" && mv -f "$system/$name.$$" "$system/$name"
  fi
done
ini="$WINEPREFIX/drive_c/windows/vxlrcv6.ini"
[ -e "$ini" ] || cp "$kit/wine/vxlrcv6.ini" "$ini"

# The stand-in driver reads its card's configuration through Wine's Z: drive.
if [ -n "${VXL_CARD_CONFIG:-}" ]; then export VXL_CARD_CONFIG="$(realpath "$VXL_CARD_CONFIG")"; fi
if [ -n "${VXL_DRIVER_LOG:-}" ]; then export VXL_DRIVER_LOG="$(realpath -m "$VXL_DRIVER_LOG")"; fi

# Wine makes no window without X, not even the hidden one for the driver's
# notifications. Runs at the same time share one private server: each holds
# a shared lock on the prefix while it runs; the last one out ends the server
# once Wine's own processes of the prefix have ended by themselves.
headless=0
if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "run.sh: no X display and no Xvfb" >&2; exit 1; }
  . "$kit/wine/xvfb.sh"
  headless=1
  exec 7>"$WINEPREFIX/.vxl-run.lock"
  flock -s 7
  exec 6>"$WINEPREFIX/.vxl-xvfb.lock"
  flock 6
  state="$WINEPREFIX/.vxl-xvfb"
  pid= display=
  [ -e "$state" ] && read -r pid display < "$state"
  if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
    export DISPLAY=":$display"
  else
    start_xvfb || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
    echo "$xvfb_pid ${DISPLAY#:}" > "$state"
  fi
  flock -u 6
fi
last_out() {
  [ "$headless" = 1 ] || return 0
  flock -u 7
  # Nobody else runs in the prefix: Wine's own processes end within a few
  # seconds, then their display can go.
  if flock -xn 7; then
    timeout 30 wineserver -w 2>/dev/null || true
    read -r pid display < "$WINEPREFIX/.vxl-xvfb" 2>/dev/null || pid=
    if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then kill "$pid" 2>/dev/null || true; fi
    rm -f "$WINEPREFIX/.vxl-xvfb"
  fi
}
trap last_out EXIT

# A program with windows (subsystem 2) on a display nobody sees: say so
# (below, once the desktop is chosen).
pe="$(od -An -t u4 -j 60 -N 4 "$program" 2>/dev/null | tr -d ' ' || true)"
subsystem="$( [ -n "$pe" ] && od -An -t u2 -j $((pe + 92)) -N 2 "$program" 2>/dev/null | tr -d ' ' || true)"
# The private X server has no window manager: windows there would have no
# caption or frame, and a dialog would look pasted onto its owner. A Wine
# virtual desktop the size of the screen draws them, as Windows does.
# There the program is a process of its own beside the desktop's: the end
# of the run (--seconds, Ctrl+C) ends the program's processes of this run,
# found by a mark in their environment, and no other run's.
launch=(wine "$program")
desktop=0
if [ "$headless" = 1 ] && [ "$subsystem" = 2 ]; then
  launch=(wine explorer /desktop=vxlrcv,1024x768 "$program")
  desktop=1
  export VXL_RUN_MARK="$$.$RANDOM$RANDOM"
fi
if [ "$desktop" = 1 ] && [ -z "$seconds" ]; then
  echo "run.sh: no X display: $(basename "$program") runs on a private X server nobody sees (DISPLAY=$DISPLAY); Ctrl+C here ends it, --seconds N before the program ends it after N seconds" >&2
fi
end_marked() {
  [ "$desktop" = 1 ] || return 0
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid="${environ#/proc/}"
    pid="${pid%/environ}"
    [ "$pid" != $$ ] || continue
    # (Wine's own services may carry the mark too when this run started
    # them: they stay, for the other runs.)
    if { tr '\0' '\n' < "$environ"; } 2>/dev/null | grep -qx "VXL_RUN_MARK=$VXL_RUN_MARK" &&
      { tr '\0' ' ' < "/proc/$pid/cmdline"; } 2>/dev/null | grep -qiF "$(basename "$program")"; then
      kill -TERM "$pid" 2>/dev/null || true
    fi
  done
}
set +e
if [ -n "$seconds" ]; then
  timeout --foreground "$seconds" "${launch[@]}" "$@"
  rc=$?
  [ "$rc" != 124 ] || rc=0
elif [ "$desktop" = 1 ]; then
  # Wine gives a program with windows no Ctrl+C of its own: this script
  # passes it on as the end of the program it started.
  "${launch[@]}" "$@" &
  child=$!
  trap 'kill -TERM "$child" 2>/dev/null' INT
  while :; do
    wait "$child"
    rc=$?
    kill -0 "$child" 2>/dev/null || break
  done
  trap - INT
else
  wine "$program" "$@"
  rc=$?
fi
end_marked
exit $rc
