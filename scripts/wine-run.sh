#!/usr/bin/env bash
# Runs one Windows program under Wine for ctest (the win32 preset's
# emulator). Each test names its own prefix in WINEPREFIX, inside the build
# tree; it is created on first use. VXL_WINE_WIN98=1 switches the prefix to
# Windows 98 mode, VXL_WINE_XVFB=1 starts a private X server for the run.
set -euo pipefail

: "${WINEPREFIX:=${PWD}/wine/default}"
export WINEPREFIX WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# ANSI code page 936, so that GBK texts reach the profile functions and
# message boxes unchanged.
if locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; then
  export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/wine-prefix.sh" "$WINEPREFIX"

xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
if [ "${VXL_WINE_XVFB:-0}" = 1 ]; then
  for n in $(seq 100 199); do
    if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then
      Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
      if kill -0 "$xvfb_pid" 2>/dev/null; then export DISPLAY=":$n"; break; fi
      xvfb_pid=
    fi
  done
fi

set +e
wine "$@"
rc=$?
exit $rc
