#!/usr/bin/env bash
# The Delphi unit vxlrcv.pas with Free Pascal in Delphi mode: the unit
# compiles without warnings, and a program using it checks the record sizes
# and offsets and reads a record and the counters that a stand-in library,
# built in C from vxlrcv.h, fills in.
#
# usage: pascal_test.sh [INCLUDE-DIR]   (default: the tree's include/)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
include="$(cd "${1:-$here/../../include}" && pwd)"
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
