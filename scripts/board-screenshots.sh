#!/usr/bin/env bash
# The quote terminal RcvBoard.exe at the three screen sizes of its era,
# 640 x 480, 800 x 600 and 1024 x 768, as docs/screenshots/board-WxH.png:
# each a Wine virtual desktop of that size (which draws the title bar), the
# window maximized on it, against the virtual card's default broadcast,
# taken after 7 s. Usage: scripts/board-screenshots.sh [OUTDIR]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
out="${1:-$root/docs/screenshots}"

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j8 --target RcvBoard VxlRcv vxlrcv_vxd >/dev/null

work="$root/build/win32/board-screenshots"
rm -rf "$work"
mkdir -p "$work" "$out"
. scripts/wine-env.sh
export VXL_WINE_WIN98=1
export VXL_WINE_TEMPLATES="$root/build/win32/wine/templates"
. scripts/vxlrcv6-ini.sh
. scripts/xvfb.sh
trap stop_xvfb EXIT

for size in 640x480 800x600 1024x768; do
  export WINEPREFIX="$root/build/win32/wine/board-$size"
  scripts/wine-prefix.sh "$WINEPREFIX"
  vxlrcv6_ini 736 10 1 "${demo_entries[@]}" > "$WINEPREFIX/drive_c/windows/vxlrcv6.ini"
  start_xvfb "$size"
  (cd build/win32/bin && "$root/scripts/wine-run.sh" explorer "/desktop=vxl,$size" RcvBoard.exe --size max \
      --seconds 9 --no-box --days "Z:$work/days-$size" --dump "Z:$work/$size.txt" > "$work/$size.log" 2>&1) &
  run=$!
  sleep 7
  import -window root "$out/board-$size.png"
  echo "screenshot $out/board-$size.png"
  wait "$run" || true
  stop_xvfb
done
