#!/usr/bin/env bash
# Creates a Wine prefix once (32-bit, quiet), in Windows 98 mode when
# VXL_WINE_WIN98=1, made to look like a Chinese Windows 98: Wine's own fonts
# (Marlett draws the caption buttons), the dialog font 宋体 / SimSun mapped
# to the Song face AR PL SungtiL GB (SimSun's metrics: half-width Latin, so
# the dialogs lay out as designed), the 9-point system fonts of captions,
# menus and message boxes in AR PL UMing, whose bitmaps at that size keep
# every stroke, no font smoothing, the classic colour scheme. Safe to call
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
  touch "$prefix/.vxl-ready"
fi
# The look, also for a prefix made before it was set here.
if [ ! -e "$prefix/.vxl-look" ]; then
  # Debian's Wine does not find the fonts of fonts-wine in its data
  # directory; in the prefix's Fonts directory it does.
  fonts="$prefix/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  for font in /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon; do
    if [ -e "$font" ] && [ ! -e "$fonts/$(basename "$font")" ]; then ln -s "$font" "$fonts/"; fi
  done
  # Faces that are missing fall back to the sans face that has every glyph.
  installed="$(fc-list : family 2>/dev/null || true)"
  face() { if grep -q "$1" <<<"$installed"; then echo "$1"; else echo "WenQuanYi Zen Hei"; fi; }
  song="$(face "AR PL SungtiL GB")"
  small="$(face "AR PL UMing CN")"
  # A LOGFONTW as the registry holds it: height, width, escapement,
  # orientation, weight, three flag bytes and the GB2312 charset, two
  # precision bytes, non-antialiased quality (the face's bitmaps; the
  # desktop setting alone does not override fontconfig's antialiasing),
  # pitch, then the face name in 32 UTF-16 units.
  logfont() {
    local height=$(($1 & 0xffffffff)) weight=$2 name=$3 i
    for v in $height 0 0 0 "$weight"; do
      printf '%02x,%02x,%02x,%02x,' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255))
    done
    printf '00,00,00,86,00,00,03,00'
    for ((i = 0; i < 32; i++)); do printf ',%02x,00' "'${name:i:1}"; done
  }
  reg="$prefix/vxl-look.reg"
  {
    printf 'REGEDIT4\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    printf '"SimSun"="%s"\r\n' "$song"
    # "宋体" as GBK bytes, the name the dialog templates ask for.
    printf '"\xcb\xce\xcc\xe5"="%s"\r\n\r\n' "$song"
    printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"FontSmoothing"="0"\r\n\r\n'
    # 9 points (12 pixels) for the system's own texts; regular weight in the
    # captions too, where a bold bitmap face runs its strokes together.
    printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop\\WindowMetrics]\r\n'
    for entry in CaptionFont SmCaptionFont MenuFont MessageFont StatusFont IconFont; do
      printf '"%s"=hex:%s\r\n' "$entry" "$(logfont -12 400 "$small")"
    done
    printf '\r\n'
    # The classic Windows scheme: grey 3D faces, navy captions, teal desktop;
    # flat captions, as in Windows 95, keep an inactive title legible.
    printf '[HKEY_CURRENT_USER\\Control Panel\\Colors]\r\n'
    while read -r name rgb; do
      printf '"%s"="%s"\r\n' "$name" "$rgb"
    done <<'COLOURS'
ActiveBorder 192 192 192
ActiveTitle 0 0 128
AppWorkSpace 128 128 128
Background 0 128 128
ButtonAlternateFace 192 192 192
ButtonDkShadow 0 0 0
ButtonFace 192 192 192
ButtonHilight 255 255 255
ButtonLight 192 192 192
ButtonShadow 128 128 128
ButtonText 0 0 0
GradientActiveTitle 0 0 128
GradientInactiveTitle 128 128 128
GrayText 128 128 128
Hilight 0 0 128
HilightText 255 255 255
HotTrackingColor 0 0 255
InactiveBorder 192 192 192
InactiveTitle 128 128 128
InactiveTitleText 192 192 192
InfoText 0 0 0
InfoWindow 255 255 225
Menu 192 192 192
MenuBar 192 192 192
MenuHilight 0 0 128
MenuText 0 0 0
Scrollbar 192 192 192
TitleText 255 255 255
Window 255 255 255
WindowFrame 0 0 0
WindowText 0 0 0
COLOURS
  } > "$reg"
  LANG=zh_CN.UTF-8 wine regedit "$reg" >/dev/null 2>&1 || true
  wineserver -w || true
  touch "$prefix/.vxl-look"
fi
if [ "${VXL_WINE_WIN98:-0}" = 1 ] && [ ! -e "$prefix/.vxl-win98" ]; then
  wine winecfg -v win98 >/dev/null 2>&1 || true
  wineserver -w || true
  touch "$prefix/.vxl-win98"
fi
