#!/usr/bin/env bash
# Checks a shipped receiver DLL with objdump: its export table names itself
# VxlRcv.dll and holds exactly the expected names at their ordinals, it
# imports from Windows system DLLs only, and it is marked for Windows 4.0.
set -euo pipefail
dll="$1"
case "$(basename "$dll")" in
  VxlRcv.dll) last="InitRcv" ;;
  Tavcon6.dll) last="RestoreIRQx" ;;
  *) echo "unknown DLL $dll"; exit 2 ;;
esac
expected="2 TestPcVersion
3 RegisterInfo
4 CancelInfo
6 RegisterWindow
7 DataAcquisition
8 RetrieveCard
9 CtrlIntr
10 ReceiveInfo
11 TestResult
12 Check
13 Tuner
16 $last"
# The network build (net/VxlRcv.dll): the same table and its counts at 17,
# and Winsock 1.1 for the network.
net=0
[ "$(basename "$(dirname "$dll")")" = net ] && [ "$(basename "$dll")" = VxlRcv.dll ] && net=1
if [ $net = 1 ]; then expected="$expected
17 NetResult"; fi

dump="$(i686-w64-mingw32-objdump -p "$dll")"
fail=0
name="$(sed -n 's/^Name[[:space:]].* \([^ ]*\)$/\1/p' <<<"$dump" | head -n1)"
if [ "$name" != "VxlRcv.dll" ]; then echo "DLL name is '$name', not VxlRcv.dll"; fail=1; fi

# objdump numbers the [Ordinal/Name Pointer] Table from 0; the ordinal is
# that index plus the ordinal base.
obase="$(sed -n 's/^Ordinal Base[[:space:]]*//p' <<<"$dump" | head -n1)"
got="$(awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/^$/{t=0} t{gsub(/[][]/," "); print}' <<<"$dump" \
      | awk -v b="$obase" '{print $(NF-1) + b, $NF}' | sort -n)"
if [ "$got" != "$expected" ]; then
  echo "export table differs:"; diff <(echo "$expected") <(echo "$got") || true; fail=1
fi

imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z' | sort -u)"
for i in $imports; do
  case "$i" in
    kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll) ;;
    wsock32.dll) [ $net = 1 ] || { echo "imports Winsock: only the network build may"; fail=1; } ;;
    *) echo "imports from a non-system DLL: $i"; fail=1 ;;
  esac
done
for field in MajorOSystemVersion MajorSubsystemVersion; do
  v="$(sed -n "s/^$field[[:space:]]*//p" <<<"$dump")"
  if [ "$v" != 4 ]; then echo "$field is $v, not 4"; fail=1; fi
done
if [ $fail = 0 ]; then echo "$(basename "$dll"): export table, imports and version marks as expected"; fi
exit $fail
