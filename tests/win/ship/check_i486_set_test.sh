#!/usr/bin/env bash
# The instruction check as an allow list (scripts/check-binaries.py), on a
# probe DLL (probe_i486.c): each instruction the i486 lacks or does not
# guarantee is named on a line of its own, with its function and address;
# nothing else is: not the i486's own instructions, not the x87 instructions
# of the 387, not padding, not the jump tables in .text, not the constructor
# and destructor lists. The same findings three ways: the DLL with its
# symbols, stripped with its unstripped copy (as the kit is checked), and
# stripped alone (names from the export table, the lists found at the end of
# .text).
set -euo pipefail
probe="$1"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
check=(python3 "$root/scripts/check-binaries.py")
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail=0

# Function, instruction as objdump writes it, and why: worked out from the
# probe's source.
expected="ProbePopcnt: popcnt %ecx,%eax: not an i486 instruction
ProbeLzcnt: lzcnt %ecx,%eax: not an i486 instruction
ProbeTzcnt: tzcnt %ecx,%eax: not an i486 instruction
ProbeMovbe: movbe (%esi),%eax: not an i486 instruction
ProbeCrc32: crc32 %cl,%eax: not an i486 instruction
ProbeFisttp: fisttpl (%esi): not an i486 instruction
ProbeFfreep: ffreep %st(1): not an i486 instruction
ProbeEndbr32: endbr32: not an i486 instruction
ProbeRdrand: rdrand %eax: not an i486 instruction
ProbeXgetbv: xgetbv: not an i486 instruction
ProbeCmov: cmovne %ecx,%eax: not an i486 instruction
ProbeCpuid: cpuid: not an i486 instruction
ProbeRdtsc: rdtsc: not an i486 instruction
ProbeLongNop: nopl 0x0(%eax,%eax,1): not an i486 instruction
ProbeMmx: paddb %mm1,%mm0: not an i486 instruction
ProbeSse: addps %xmm1,%xmm0: not an i486 instruction
ProbeCmpxchg8b: cmpxchg8b (%esi): not an i486 instruction
ProbeFcomi: fcomi %st(1),%st: not an i486 instruction
ProbeFcmov: fcmovb %st(1),%st: not an i486 instruction
ProbeSysenter: sysenter: not an i486 instruction
ProbePrefetch: prefetchnta (%esi): not an i486 instruction
ProbeCr4: mov %cr4,%eax: a register the i486 lacks (%cr4)
ProbeSalc: (bad): not an instruction"

# Each function's address range, from the symbols: [start, next symbol).
ranges="$(i686-w64-mingw32-nm -n "$probe" | awk '$2 ~ /^[tT]$/ { print $1, $3 }')"

compare() { # what, the file name shown, extra lines expected; reads $out
  local what="$1" shown="$2" extra="$3" want got
  want="$( (sed "s/^/$shown: /" <<<"$expected"; [ -z "$extra" ] || echo "$extra") | sort)"
  got="$(sed -E 's/: 0x[0-9a-f]+: /: /' <<<"$out" | sort)"
  if [ "$got" != "$want" ]; then
    echo "FAILED: $what: findings differ (- expected, + found):"; diff <(echo "$want") <(echo "$got") || true; fail=1
    return
  fi
  # The address on each line lies inside the function the line names.
  local bad
  bad="$(RANGES="$ranges" python3 -c '
import os, re, sys
symbols = [(int(a, 16), n) for a, n in (line.split() for line in os.environ["RANGES"].splitlines())]
for line in sys.stdin:
    m = re.match(r"[^:]+: (\w+): 0x([0-9a-f]+): ", line)
    if not m:
        continue
    i = next((i for i, (_, n) in enumerate(symbols) if n == "_" + m.group(1)), None)
    at = int(m.group(2), 16)
    if i is None or at < symbols[i][0] or (i + 1 < len(symbols) and at >= symbols[i + 1][0]):
        print(line, end="")
' <<<"$out")"
  if [ -n "$bad" ]; then
    echo "FAILED: $what: address outside the function named:"; echo "$bad"; fail=1
  else
    echo "ok: $what"
  fi
}

run() { # exit code 1 expected, then the check's arguments; leaves the output in $out
  local rc=0
  out="$("${check[@]}" "$@" 2>&1)" || rc=$?
  if [ "$rc" != 1 ]; then
    echo "FAILED: exit $rc, expected 1: check-binaries.py $*"; echo "$out"; fail=1
  fi
}

run "$probe"
compare "with its symbols" probe_i486.dll ""

mkdir -p "$dir/kit" "$dir/unstripped"
cp "$probe" "$dir/unstripped/probe_i486.dll"
i686-w64-mingw32-strip -o "$dir/kit/probe_i486.dll" "$probe"
run --unstripped "$dir/unstripped" "$dir/kit/probe_i486.dll"
compare "stripped, named from the unstripped copy" probe_i486.dll ""

run "$dir/kit/probe_i486.dll"
compare "stripped, no symbols" probe_i486.dll "probe_i486.dll: (no symbols: names from the export table)"

exit $fail
