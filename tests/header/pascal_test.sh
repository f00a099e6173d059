#!/usr/bin/env bash
# The Delphi unit vxlrcv.pas with Free Pascal in Delphi mode: the unit
# compiles without warnings, and a program using it checks the record sizes
# and offsets and reads a record and the counters that a stand-in library,
# built in C from vxlrcv.h, fills in.
#
# With the application guide, its Delphi example too: it compiles against
# the unit and, with the stand-in library (and stand-in Windows and SysUtils
# units, pascal_units/, whose Sleep returns at once: Free Pascal takes the
# last unit's Sleep, SysUtils', so both need one), prints the card kind and
# the records.
#
# usage: pascal_test.sh [INCLUDE-DIR [GUIDE]]   (default: the tree's include/ and docs/)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
include="$(cd "${1:-$here/../../include}" && pwd)"
guide="${2:-$here/../../docs/application-guide.md}"
command -v fpc > /dev/null || "$here/../../scripts/setup-deps.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$include/vxlrcv.pas" "$here/pascal_use.pas" "$work/"

cd "$work"
# The unit alone, as Delphi mode sees it: no warnings, no notes.
fpc -Mdelphi -vwn -Sew vxlrcv.pas > unit.log 2>&1 || { cat unit.log; echo "FAILED: vxlrcv.pas does not compile"; exit 1; }
if grep -E '(Warning|Note|Hint):' unit.log; then echo "FAILED: vxlrcv.pas compiles with warnings"; exit 1; fi
echo "ok: vxlrcv.pas compiles with fpc -Mdelphi ($(fpc -iV)), no warnings"

# external 'VxlRcv.dll' links libVxlRcv.dll.so on Linux.
gcc -std=c89 -Wall -Wextra -Werror -shared -fPIC -I"$include" "$here/pascal_stub.c" -o libVxlRcv.dll.so
fpc -Mdelphi -Fl. pascal_use.pas > use.log 2>&1 || { cat use.log; echo "FAILED: the test program does not build"; exit 1; }
LD_LIBRARY_PATH=. ./pascal_use

# The guide's example program, as a customer would paste it.
awk '/^```pascal$/ {on = 1; next} /^```$/ {on = 0} on' "$guide" > rcvpoll.pas
grep -q '^program ' rcvpoll.pas || { echo "FAILED: no Delphi example in $guide"; exit 1; }
cp "$here/pascal_units/windows.pas" "$here/pascal_units/sysutils.pas" .
fpc -Mdelphi -Fl. rcvpoll.pas > example.log 2>&1 || { cat example.log; echo "FAILED: the guide's Delphi example does not build"; exit 1; }
LD_LIBRARY_PATH=. ./rcvpoll > example.out
[ "$(head -n1 example.out)" = "card kind 202" ] && [ "$(sed -n 2p example.out)" = "12345678,3: 36 bytes" ] &&
  [ "$(wc -l < example.out)" = 101 ] || { head -3 example.out; echo "FAILED: the guide's Delphi example printed the above"; exit 1; }
echo "ok: the guide's Delphi example builds and prints the card kind and 100 records"
