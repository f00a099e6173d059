# Sourced by the Windows-side shell tests, with $root set to the source tree
# and WINEPREFIX to the test's own prefix (ctest gives each test one): makes
# the prefix and an empty work directory beside it ($work), and gives
# write_ini and own_lines.
work="$WINEPREFIX.work"
rm -rf "$work"
mkdir -p "$work"
"$root/scripts/wine-prefix.sh" "$WINEPREFIX"

# The entries of the demo's selection: quotations and the short messages.
demo_entries=("2,1" "3,1" "12,2" "13,2" "0,2" "1,2" "2,2" "3,2" "4,2" "5,2" "6,2" "7,2" "")

# vxlrcv6.ini as the setup program writes it, in the prefix's Windows
# directory: port, line, magazine, then the entry values (信息类1, 2, ...);
# the channel is $CHANNEL, 40 unless set.
write_ini() {
  local port="$1" irq="$2" magazine="$3"
  shift 3
  {
    printf '[Vexlor图文接收卡 VXL_CARD]\r\n'
    printf '口地址Port=%s\r\n中断号IRQx=%s\r\n杂志号Magazine=%s\r\n频道号TVChannel=%s\r\n地区号Region=3\r\n' \
      "$port" "$irq" "$magazine" "${CHANNEL:-40}"
    printf '美元US$=333\r\n港币HK$=444\r\n帧  码FCODE=39\r\n[信息类登记 REGISTER_INFO]\r\n'
    local i=1
    for v in "$@"; do printf '信息类%d=%s\r\n' "$i" "$v"; i=$((i + 1)); done
  } | iconv -f UTF-8 -t GBK > "$WINEPREFIX/drive_c/windows/vxlrcv6.ini"
}

# own_lines FILE: a program's output under Wine without Wine's own lines
# (debug channels, the X server's end, faults outside the images in $bin and
# $work with Wine's crash report); what every test compares.
own_lines() { python3 "$root/tests/win/support/wine_output.py" "$1" ${bin:+"$bin"} "$work"; }
