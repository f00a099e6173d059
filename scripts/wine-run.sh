#!/usr/bin/env bash
# Runs one Windows program under Wine for ctest (the win32 preset's
# emulator). Each test names its own prefix in WINEPREFIX, inside the build
# tree; it is made on first use (cloned from the template of its mode in
# VXL_WINE_TEMPLATES, see wine-prefix.sh). VXL_WINE_WIN98=1 switches the prefix to
# Windows 98 mode, VXL_WINE_XVFB=1 starts a private X server for the run.
set -euo pipefail

: "${WINEPREFIX:=${PWD}/wine/default}"
export WINEPREFIX
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/wine-env.sh"
"$here/wine-prefix.sh" "$WINEPREFIX"

. "$here/xvfb.sh"
# Wine's own processes (the desktop, services) outlive the program and
# still talk to the X server: end them first, or the server's end makes
# them print "X connection ... broken" into the program's stderr.
cleanup() {
  wineserver -k 2>/dev/null || true
  stop_xvfb
}
trap cleanup EXIT
if [ "${VXL_WINE_XVFB:-0}" = 1 ]; then
  start_xvfb || true
fi

set +e
wine "$@"
rc=$?
exit $rc
