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
