#!/usr/bin/env bash
# The Windows-side fault tests that share one Wine prefix (each prefix costs
# about 600 MB): the clean refusal without a port trap, the bad bases,
# null output pointers, the fault table of every card but the costliest.
set -euo pipefail
bin="$1"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
cd "$bin"
"$root/scripts/wine-run.sh" win_no_trap.exe
"$root/scripts/wine-run.sh" win_fault_table.exe bases nulls quick
