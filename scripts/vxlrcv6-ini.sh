#!/usr/bin/env bash
# vxlrcv6.ini as the setup program writes it (GBK, CRLF, its key spellings
# in its order), for the tests, the demo, the benchmarks and the kit:
#
#   scripts/vxlrcv6-ini.sh PORT IRQ MAGAZINE [ENTRY...] > vxlrcv6.ini
#   scripts/vxlrcv6-ini.sh --demo > vxlrcv6.ini
#
# ENTRY... are the values of 信息类1, 2, ... in order (the selecting value,
# or "" for an unselected entry); the channel is $CHANNEL, 40 unless set.
# --demo: the card of the virtual rig (2E0, line 10, magazine 1) and the
# demo's selection, the Shanghai and Shenzhen quotations 2,1 3,1 12,2 13,2
# and the short messages 0,2 .. 7,2. Sourced, it gives vxlrcv6_ini and
# demo_entries.
demo_entries=("2,1" "3,1" "12,2" "13,2" "0,2" "1,2" "2,2" "3,2" "4,2" "5,2" "6,2" "7,2" "")

vxlrcv6_ini() {
  local port="$1" irq="$2" magazine="$3"
  shift 3
  {
    printf '[Vexlor图文接收卡 VXL_CARD]\r\n'
    printf '口地址Port=%s\r\n中断号IRQx=%s\r\n杂志号Magazine=%s\r\n频道号TVChannel=%s\r\n地区号Region=3\r\n' \
      "$port" "$irq" "$magazine" "${CHANNEL:-40}"
    printf '美元US$=333\r\n港币HK$=444\r\n帧  码FCODE=39\r\n[信息类登记 REGISTER_INFO]\r\n'
    local i=1
    for v in "$@"; do printf '信息类%d=%s\r\n' "$i" "$v"; i=$((i + 1)); done
  } | iconv -f UTF-8 -t GBK
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  case "${1:-}" in
    --demo) vxlrcv6_ini 736 10 1 "${demo_entries[@]}" ;;
    ''|-h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    *) [ $# -ge 3 ] || { echo "vxlrcv6-ini.sh: PORT IRQ MAGAZINE [ENTRY...]" >&2; exit 2; }
       vxlrcv6_ini "$@" ;;
  esac
fi
