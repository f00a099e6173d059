#!/usr/bin/env bash
# Creates a Wine prefix once (32-bit, quiet), in Windows 98 mode when
# VXL_WINE_WIN98=1, with the CJK font mapped for dialog texts. Safe to call
# from several processes at once.
set -euo pipefail
prefix="$1"
export WINEPREFIX="$prefix" WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$prefix"
exec 9>"$prefix.lock"
flock 9
if [ ! -e "$prefix/.vxl-ready" ]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
  reg="$prefix/vxl-fonts.reg"
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"SimSun"="WenQuanYi Zen Hei"\r\n' > "$reg"
  # "宋体" as GBK bytes, the name the dialog templates ask for.
  printf '"\xcb\xce\xcc\xe5"="WenQuanYi Zen Hei"\r\n' >> "$reg"
  LANG=zh_CN.UTF-8 wine regedit "$reg" >/dev/null 2>&1 || true
  wineserver -w || true
  touch "$prefix/.vxl-ready"
fi
if [ "${VXL_WINE_WIN98:-0}" = 1 ] && [ ! -e "$prefix/.vxl-win98" ]; then
  wine winecfg -v win98 >/dev/null 2>&1 || true
  wineserver -w || true
  touch "$prefix/.vxl-win98"
fi
