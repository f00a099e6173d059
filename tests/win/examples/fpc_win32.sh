#!/usr/bin/env bash
# Free Pascal for Win32 from Debian's packages alone: an i386 compiler built
# from fpc-source-3.2.2 with the native fpc, and the win32 units a console
# program in Delphi mode needs (system, sysinitpas, objpas, fpintres) with
# Windows and SysUtils, which the guide's Delphi example uses. Made once into
# DIR (about ten seconds); later calls find it there.
#
# usage: fpc_win32.sh DIR    prints the compiler, then its options file:
#        DIR/bin/ppcross386 -n @DIR/fpc.cfg -Mdelphi program.pas  (-n: no other fpc.cfg)
set -euo pipefail
out="$(mkdir -p "$1" && cd "$1" && pwd)"
src=/usr/share/fpcsrc/3.2.2
msg="$(ls /usr/lib/*/fpc/3.2.2/msg/errore.msg 2>/dev/null | head -n1)"
[ -d "$src/compiler" ] && [ -n "$msg" ] || "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/setup-deps.sh" >&2
msg="$(ls /usr/lib/*/fpc/3.2.2/msg/errore.msg | head -n1)"
# Two callers at once: the second waits for the first one's build.
exec 9> "$out/.lock"
flock 9
if [ -e "$out/.ready" ]; then
  echo "$out/bin/ppcross386"
  echo "$out/fpc.cfg"
  exit 0
fi
rm -rf "$out/compiler" "$out/rtl" "$out/obj" "$out/bin" "$out/units"
mkdir -p "$out/obj" "$out/bin" "$out/units"
# The sources are read-only: work on a copy.
cp -r "$src/compiler" "$src/rtl" "$out/"
log="$out/build.log"
: > "$log"
(
  cd "$out/compiler"
  fpc -FE"$out/obj" utils/msg2inc.pp
  "$out/obj/msg2inc" "$msg" msg msg
  fpc -di386 -Fux86 -Fui386 -Fusystems -Fii386 -Fix86 -Fiinclude -FU"$out/obj" -FE"$out/bin" \
    -o"$out/bin/ppcross386" pp.pas
  cd "$out/rtl/win32"
  inc="-Fi../inc -Fi../i386 -Fi../win -Fi../x86 -Fi../objpas -Fu../inc -Fu../i386 -Fu../win -Fu../x86 -Fu../objpas"
  "$out/bin/ppcross386" -Twin32 -Pi386 -Us -Sg $inc -FU"$out/units" system.pp
  inc="$inc -Fi../objpas/sysutils -Fi../win/wininc -Fu../win"
  for unit in sysinitpas.pp ../objpas/objpas.pp ../inc/fpintres.pp windows.pp ../win/sysutils.pp; do
    "$out/bin/ppcross386" -Twin32 -Pi386 $inc -Fu"$out/units" -FU"$out/units" "$unit"
  done
) >> "$log" 2>&1 || { tail -n 30 "$log" >&2; echo "fpc_win32.sh: building Free Pascal for Win32 failed ($log)" >&2; exit 1; }
rm -rf "$out/compiler" "$out/rtl" "$out/obj"
# Only these units, for Win32 on the i386.
cat > "$out/fpc.cfg" <<CFG
-Twin32
-Pi386
-Fu$out/units
CFG
touch "$out/.ready"
echo "$out/bin/ppcross386"
echo "$out/fpc.cfg"
