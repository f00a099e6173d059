#!/usr/bin/env bash
# The import check itself, on probes whose import tables are known from their
# few lines of source (and one marked for Windows 6.0): each case gives the
# exit code and the exact lines the check must print.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
win95="$1" nt="$2" winsock="$3" subsystem6="$4"
fail=0
expect() { # binary, exit code, expected output
  local rc=0 out
  out="$(python3 "$root/scripts/check-imports.py" "$1" 2>&1)" || rc=$?
  if [ "$rc" != "$2" ] || [ "$out" != "$3" ]; then
    echo "FAILED: $(basename "$1"): exit $rc, expected $2; output:"; echo "$out"; echo "expected:"; echo "$3"; fail=1
  else
    echo "ok: $(basename "$1"): exit $rc"
  fi
}
expect "$win95" 0 "probe_win95.exe: 2 imported functions from KERNEL32.dll, all in the Windows 95/98 baseline"
expect "$nt" 1 "probe_nt.exe: imports GetTickCount64 from KERNEL32.dll, not in the Windows 95/98 baseline (scripts/win9x-exports.txt)
probe_nt.exe: imports IsDebuggerPresent from KERNEL32.dll, not in the Windows 95/98 baseline (scripts/win9x-exports.txt)"
expect "$winsock" 1 "probe_winsock.exe: imports WSAGetLastError from WS2_32.dll, a DLL outside the Windows 95/98 baseline"
expect "$subsystem6" 1 "probe_subsystem6.exe: marked for Windows 6.x (subsystem version); Windows 95/98 load 4.x at most"
exit $fail
