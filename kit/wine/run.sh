#!/usr/bin/env bash
# Runs a Windows program of the kit, or your own, under Wine against the
# virtual card of the stand-in driver:
#
#   wine/run.sh bin/RcvExample.exe --seconds 10
#   wine/run.sh examples/RcvMinimal.exe 5
#   VXL_CARD_CONFIG=wine/cards/kind4.conf wine/run.sh bin/RcvMinimal.exe 5
#
# On first use it makes the Wine prefix (WINEPREFIX, default wine/prefix in
# the kit) with wine/make-prefix.sh: 32-bit, Windows 98 mode (so that
# \\.\VXLRCV.VXD loads the stand-in driver), made to look like a Chinese
# Windows 98 (fonts, colours). On every run it puts VxlRcv.dll, Tavcon6.dll
# and the stand-in driver vxlrcv.vxd into the prefix's system directory,
# copies wine/vxlrcv6.ini to the Windows directory unless one is there
# already (the setup program rewrites it), runs Wine with code page 936
# (LANG=zh_CN.UTF-8) and, when there is no X display, starts a private Xvfb
# for the run.
#
# Needs 32-bit Wine (Debian: dpkg --add-architecture i386; apt-get install
# wine wine32:i386), the zh_CN.UTF-8 locale, and Xvfb when headless; the
# fonts fonts-wine, fonts-arphic-gbsn00lp and fonts-arphic-uming make the
# setup program look as on Windows 98.
set -euo pipefail
kit="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -lt 1 ]; then sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 2; fi

export WINEPREFIX="${WINEPREFIX:-$kit/wine/prefix}" WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
command -v wine >/dev/null || { echo "run.sh: wine is not installed" >&2; exit 1; }

# Code page 936: GBK texts reach the profile functions and dialogs unchanged.
if locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; then
  export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
else
  echo "run.sh: no zh_CN.UTF-8 locale (localedef -i zh_CN -f UTF-8 zh_CN.UTF-8): Chinese texts will be wrong" >&2
fi

[ -e "$WINEPREFIX/.vxl-ready" ] || echo "run.sh: making the Wine prefix $WINEPREFIX (Windows 98 mode)" >&2
VXL_WINE_WIN98=1 "$kit/wine/make-prefix.sh" "$WINEPREFIX"
system="$WINEPREFIX/drive_c/windows/system32"
[ -d "$WINEPREFIX/drive_c/windows/system" ] && [ ! -d "$system" ] && system="$WINEPREFIX/drive_c/windows/system"
cp "$kit/bin/VxlRcv.dll" "$kit/bin/Tavcon6.dll" "$kit/bin/vxlrcv.vxd" "$system/"
ini="$WINEPREFIX/drive_c/windows/vxlrcv6.ini"
[ -e "$ini" ] || cp "$kit/wine/vxlrcv6.ini" "$ini"

# The stand-in driver reads its card's configuration through Wine's Z: drive.
if [ -n "${VXL_CARD_CONFIG:-}" ]; then export VXL_CARD_CONFIG="$(realpath "$VXL_CARD_CONFIG")"; fi
if [ -n "${VXL_DRIVER_LOG:-}" ]; then export VXL_DRIVER_LOG="$(realpath -m "$VXL_DRIVER_LOG")"; fi

xvfb=
cleanup() { if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi; }
trap cleanup EXIT
# Wine makes no window without X, not even the hidden one for the driver's
# notifications.
if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "run.sh: no X display and no Xvfb" >&2; exit 1; }
  display_file="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  [ -s "$display_file" ] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$display_file")"
  rm -f "$display_file"
fi

program="$1"
shift
set +e
wine "$program" "$@"
rc=$?
[ -z "$xvfb" ] || wineserver -k 2>/dev/null
exit $rc
