#!/usr/bin/env bash
# Renders the setup program's dialogs under Xvfb in a Wine virtual desktop
# (which draws title bars) and saves them as docs/screenshots/*.png:
#   settings     the settings dialog with live statistics
#   validation   a channel typed out of range
#   search       the channel search after a search that found a channel
#   information  the information selection dialog
# The real Tavcon.exe runs with Tavcon6.dll and the stand-in driver; the
# test program win_drive_tavcon drives it and waits at each state while this
# script takes the picture.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)" --target win_drive_tavcon Tavcon Tavcon6 vxlrcv_vxd >/dev/null

work="$root/build/win32/screenshots"
out="$root/docs/screenshots"
rm -rf "$work"
mkdir -p "$work" "$out"

export WINEPREFIX="$root/build/win32/wine/screenshots"
export VXL_WINE_TEMPLATES="$root/build/win32/wine/templates"
export VXL_WINE_WIN98=1
. scripts/wine-env.sh
scripts/wine-prefix.sh "$WINEPREFIX"

# The default broadcast, as the demo receives it.
cat > "$work/card.conf" <<CONF
port = 480
kind = 74
version = 0x3c
features = 2
irq = 10
station = 40, 1, rate=300, ber=0.0001, seed=7, broadcast=default
CONF
export VXL_CARD_CONFIG="$work/card.conf" VXL_DRIVER_LOG="$work/driver.log"

# The X screen and Wine's desktop have one size: no band around the pictures.
size=800x600
. scripts/xvfb.sh
cleanup() {
  wineserver -k 2>/dev/null || true
  stop_xvfb
}
trap cleanup EXIT
start_xvfb "$size" || { echo "no X display" >&2; exit 1; }

(cd build/win32/bin && wine explorer "/desktop=Tavcon,$size" win_drive_tavcon.exe --screenshots "$work") &
runner=$!

shots=(settings validation search information)
taken=0
for _ in $(seq 1800); do
  for name in "${shots[@]}"; do
    if [ -e "$work/$name.ready" ] && [ ! -e "$work/$name.done" ]; then
      import -window root "$out/$name.png"
      touch "$work/$name.done"
      taken=$((taken + 1))
      echo "docs/screenshots/$name.png"
    fi
  done
  [ "$taken" -ge "${#shots[@]}" ] && break
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.1
done
sleep 3
[ "$taken" -ge "${#shots[@]}" ] || { echo "only $taken of ${#shots[@]} screenshots" >&2; exit 1; }
