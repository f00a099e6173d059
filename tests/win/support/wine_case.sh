# Sourced by the Windows-side shell tests, with $root set to the source tree
# and WINEPREFIX to the test's own prefix (ctest gives each test one): makes
# the prefix and an empty work directory beside it ($work), and gives
# write_ini and own_lines.
work="$WINEPREFIX.work"
rm -rf "$work"
mkdir -p "$work"
"$root/scripts/wine-prefix.sh" "$WINEPREFIX"

. "$root/scripts/vxlrcv6-ini.sh"

# write_ini PORT IRQ MAGAZINE [ENTRY...]: vxlrcv6.ini in the prefix's
# Windows directory (demo_entries: the demo's selection).
write_ini() { vxlrcv6_ini "$@" > "$WINEPREFIX/drive_c/windows/vxlrcv6.ini"; }

# own_lines FILE: a program's output under Wine without Wine's own lines
# (debug channels, the X server's end, faults outside the images in $bin and
# $work with Wine's crash report); what every test compares.
own_lines() { python3 "$root/tests/win/support/wine_output.py" "$1" ${bin:+"$bin"} "$work"; }

# fixture_station NAME [SET]: the virtual card plays, once and at its own
# pace, a capture of win_board_packets' hand-made packets (SET, or its
# default set) as $work/NAME.vxc; VXL_CARD_CONFIG points at that station.
fixture_station() {
  local name="$1"
  shift
  (cd "$bin" && "$root/scripts/wine-run.sh" win_board_packets.exe "Z:$work/$name.packets" "$@") ||
    { echo "FAILED: win_board_packets $*"; exit 1; }
  python3 "$root/tests/win/examples/packets_capture.py" "$work/$name.packets" "$work/$name.vxc"
  printf 'station = 40, 1, capture=%s, speed=1, loop=no\n' "$work/$name.vxc" > "$work/$name.conf"
  export VXL_CARD_CONFIG="$work/$name.conf"
}
