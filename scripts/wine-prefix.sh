#!/usr/bin/env bash
# Makes a Wine prefix (32-bit, quiet), in Windows 98 mode when
# VXL_WINE_WIN98=1, made to look like a Chinese Windows 98: Wine's own fonts
# (Marlett draws the caption buttons), the dialog font 宋体 / SimSun mapped
# to the Song face AR PL SungtiL GB (SimSun's metrics: half-width Latin, so
# the dialogs lay out as designed) with AR PL UMing CN linked behind it for
# the GBK characters outside GB2312 that it lacks (丂, 〇: a Chinese Windows
# 95/98's 宋体 has them all, and a station's names may use them), the
# 9-point system fonts of captions, menus and message boxes in AR PL UMing,
# whose bitmaps at that size keep every stroke, no font smoothing, the classic colour scheme and the classic
# controls (no theme). Safe to call from several processes at once.
#
#   wine-prefix.sh PREFIX        makes PREFIX, or brings it up to date
#   wine-prefix.sh --templates   makes the templates only (see below)
#   wine-prefix.sh --check       says whether the templates are unchanged
#
# With VXL_WINE_TEMPLATES set (a directory on the same file system), a
# prefix is not made from scratch (about 16 s and 590 MB) but cloned from a
# template made there once per mode, plain and Windows 98: the files Wine
# only maps (its DLLs, programs, drivers, code page tables) are hard links
# to the template's, everything else - the registry, the ini files, the user
# directories, whatever Wine may open for writing - is a copy of its own. A
# clone costs about 2 MB and well under a second. A template is made again
# when this script or Wine changes, and its clones with it.
set -euo pipefail
# The Wine environment (wine-env.sh beside this script, in the kit too).
. "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
win98="${VXL_WINE_WIN98:-0}"
if [ -n "${VXL_WINE_TEMPLATES:-}" ]; then VXL_WINE_TEMPLATES="$(realpath -m "$VXL_WINE_TEMPLATES")"; fi

# make_prefix DIR WIN98: each step once, so that a prefix made before a step
# was added here gets it too.
make_prefix() {
  local dir="$1" win98="$2"
  export WINEPREFIX="$dir"
  mkdir -p "$dir"
  if [ ! -e "$dir/.vxl-ready" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
    touch "$dir/.vxl-ready"
  fi
  # The look, also for a prefix made before it was set here.
  if [ ! -e "$dir/.vxl-look.3" ]; then
    # Debian's Wine does not find the fonts of fonts-wine in its data
    # directory; in the prefix's Fonts directory it does.
    fonts="$dir/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    for font in /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon; do
      if [ -e "$font" ] && [ ! -e "$fonts/$(basename "$font")" ]; then ln -s "$font" "$fonts/"; fi
    done
    # Faces that are missing fall back to the sans face that has every glyph.
    installed="$(fc-list : family 2>/dev/null || true)"
    face() { if grep -q "$1" <<<"$installed"; then echo "$1"; else echo "WenQuanYi Zen Hei"; fi; }
    song="$(face "AR PL SungtiL GB")"
    small="$(face "AR PL UMing CN")"
    # The face with the whole GBK set linked behind the Song face (Wine draws
    # from it what the Song face lacks), under each of the Song face's names:
    # Wine looks the link up by the name it chose the face by, the Chinese
    # one under code page 936. A fallback face has every glyph itself.
    links=
    if [ "$song" = "AR PL SungtiL GB" ]; then
      file="$(fc-list "$small" file 2>/dev/null | sed -n '1s/: *$//p')"
      if [ -n "$file" ]; then
        link="$(basename "$file"),$small"
        # REG_MULTI_SZ: the entry, its end, the list's end.
        data="$(printf '%s' "$link" | od -An -v -tx1 | tr -s ' \n' ',,' | sed 's/^,//; s/,$//'),00,00"
        names="$(fc-list "$song" family 2>/dev/null | head -n1)"
        while IFS= read -r name; do
          [ -n "$name" ] || continue
          gbk="$(printf '%s' "$name" | iconv -f UTF-8 -t GBK 2>/dev/null)" || continue
          links+="\"$gbk\"=hex(7):$data"$'\r\n'
        done < <(tr ',' '\n' <<<"$names")
      fi
    fi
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
    reg="$dir/vxl-look.reg"
    {
      printf 'REGEDIT4\r\n\r\n'
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
      printf '"SimSun"="%s"\r\n' "$song"
      # "宋体" as GBK bytes, the name the dialog templates ask for.
      printf '"\xcb\xce\xcc\xe5"="%s"\r\n\r\n' "$song"
      if [ -n "$links" ]; then
        printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\r\n'
        printf '%s\r\n' "$links"
      fi
      printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"FontSmoothing"="0"\r\n\r\n'
      # The classic controls: block progress bars, grey arrow buttons, plain
      # scroll bars (Wine starts a prefix with its "light" theme on).
      printf '[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager]\r\n"ThemeActive"="0"\r\n\r\n'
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
    touch "$dir/.vxl-look.3"
  fi
  if [ "$win98" = 1 ] && [ ! -e "$dir/.vxl-win98" ]; then
    wine winecfg -v win98 >/dev/null 2>&1 || true
    wineserver -w || true
    touch "$dir/.vxl-win98"
  fi
}

# The files that Wine maps and never writes: a clone shares them.
images='.*\.(dll|exe|drv|sys|ocx|acm|cpl|tlb|vxd|ax|ds|nls|com|mod|msstyles|icm)'

# clone_prefix TEMPLATE DIR: DIR anew, as described above.
clone_prefix() {
  local template="$1" dir="$2" tmp="$2.clone.$$"
  rm -rf "$tmp"
  if ! cp -al "$template" "$tmp" 2>/dev/null; then
    # Another file system: no hard links, a full copy.
    rm -rf "$tmp"
    cp -a "$template" "$tmp"
  fi
  # Everything but the images becomes a file of the clone's own.
  (cd "$template" && find . -regextype posix-extended -type f ! -iregex "$images" -print0 |
    xargs -0 -r cp -p --remove-destination --parents -t "$tmp")
  rm -f "$tmp/.vxl-manifest"
  rm -rf "$dir"
  mv "$tmp" "$dir"
}

# The images of a template with size and time of change: a clone that
# wrote through a hard link changes them.
manifest() {
  (cd "$1" && find . -regextype posix-extended -type f -iregex "$images" -printf '%P %s %T@\n' | LC_ALL=C sort)
}

# What a template depends on: this script, wine-env.sh and Wine (whose wine.inf, when
# newer than the prefix's update stamp, makes Wine rewrite its images in
# place: a clone never sees a newer one than its template's).
key="$( (cat "${BASH_SOURCE[0]}" "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"; wine --version 2>/dev/null; stat -c %Y /usr/share/wine/wine.inf 2>/dev/null) |
  sha1sum | cut -c1-12)"

# template MODE: the template of that mode, made when missing or stale;
# the caller holds the templates' lock.
template() {
  local mode="$1" dir="$VXL_WINE_TEMPLATES/$1"
  if [ "$(cat "$dir/.vxl-key" 2>/dev/null)" != "$key" ]; then
    rm -rf "$dir"
    if [ "$mode" = win98 ]; then
      # Windows 98 mode differs from the plain prefix in the registry only.
      template plain > /dev/null
      clone_prefix "$VXL_WINE_TEMPLATES/plain" "$dir.new"
      make_prefix "$dir.new" 1
    else
      make_prefix "$dir.new" 0
    fi
    WINEPREFIX="$dir.new" wineserver -w || true
    manifest "$dir.new" > "$dir.new/.vxl-manifest"
    echo "$key" > "$dir.new/.vxl-key"
    mv "$dir.new" "$dir"
  fi
  echo "$dir"
}

case "${1:?usage: wine-prefix.sh PREFIX | --templates | --check}" in
--templates|--check)
  : "${VXL_WINE_TEMPLATES:?wine-prefix.sh: $1 needs VXL_WINE_TEMPLATES}"
  mkdir -p "$VXL_WINE_TEMPLATES"
  exec 8>"$VXL_WINE_TEMPLATES/.lock"
  flock 8
  status=0
  for mode in plain win98; do
    if [ "$1" = --templates ]; then
      echo "$(template $mode): $(du -sh "$VXL_WINE_TEMPLATES/$mode" | cut -f1)"
    elif [ -e "$VXL_WINE_TEMPLATES/$mode/.vxl-manifest" ]; then
      if manifest "$VXL_WINE_TEMPLATES/$mode" | cmp -s - "$VXL_WINE_TEMPLATES/$mode/.vxl-manifest"; then
        echo "template $mode: unchanged"
      else
        echo "FAILED: template $mode: a clone changed these files through their hard links:"
        { manifest "$VXL_WINE_TEMPLATES/$mode" | diff - "$VXL_WINE_TEMPLATES/$mode/.vxl-manifest" || true; } |
          sed -n 's/^[<>] \([^ ]*\).*/  \1/p' | sort -u
        echo "  (rm -rf $VXL_WINE_TEMPLATES makes the templates anew)"
        status=1
      fi
    fi
  done
  exit $status
  ;;
esac

prefix="$(realpath -m "$1")"
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ -z "${VXL_WINE_TEMPLATES:-}" ]; then
  make_prefix "$prefix" "$win98"
  exit 0
fi
mode=plain
[ "$win98" = 1 ] && mode=win98
if [ "$(cat "$prefix/.vxl-template" 2>/dev/null)" != "$mode $key" ]; then
  mkdir -p "$VXL_WINE_TEMPLATES"
  exec 8>"$VXL_WINE_TEMPLATES/.lock"
  flock 8
  source="$(template $mode)"
  # Clones are made side by side: only the making waits for the lock.
  flock -s 8
  clone_prefix "$source" "$prefix"
  flock -u 8
  echo "$mode $key" > "$prefix/.vxl-template"
fi
