#!/usr/bin/env bash
# The instruction check as an allow list (scripts/check-binaries.py), on a
# probe DLL (probe_i486.c): each instruction the i486 lacks or does not
# guarantee is named on a line of its own, with its function and address;
# nothing else is: not the i486's own instructions, not the x87 instructions
# of the 387, not padding, not the jump tables in .text, not the constructor
# and destructor lists, not the exception-table data after them. The same
# findings with the DLL's own symbols and stripped with its unstripped copy
# (as the kit is checked). Stripped alone (names from the export table), the
# check still finds each instruction and the jump tables; what it cannot
# tell from code there is only the data after the constructor list.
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
ProbeSalc: (bad): not an instruction
ProbeAsmTable: prefetchnta (%esp): not an i486 instruction"

# The symbols, for the functions' address ranges [start, next symbol) and
# for where the constructor list begins.
symbols="$(i686-w64-mingw32-nm -n "$probe" | awk '$2 ~ /^[tT]$/ { print $1, $3 }')"

# Lines of $out that are not in the expected findings (for the file name
# $1) or whose address is not inside the function they name; and expected
# findings missing from $out. Lines of $NOTE are not findings; with
# $DATA_FROM, lines about addresses from there on are let pass.
differences() {
  SHOWN="$1" EXPECTED="$expected" SYMBOLS="$symbols" python3 -c '
import os, re, sys
symbols = [(int(a, 16), n) for a, n in (line.split() for line in os.environ["SYMBOLS"].splitlines())]
want = {os.environ["SHOWN"] + ": " + line for line in os.environ["EXPECTED"].splitlines()}
got = set()
for line in sys.stdin.read().splitlines():
    m = re.match(r"([^:]+): (\w+): 0x([0-9a-f]+): ", line)
    if not m:
        if line not in os.environ.get("NOTE", "").splitlines():
            print("extra: " + line)
        continue
    at = int(m.group(3), 16)
    bare = "%s: %s: %s" % (m.group(1), m.group(2), line[m.end():])
    got.add(bare)
    if bare not in want:
        if at < int(os.environ.get("DATA_FROM", "0"), 16) or not os.environ.get("DATA_FROM"):
            print("extra: %s at 0x%x" % (bare, at))
        continue
    i = next((i for i, (_, n) in enumerate(symbols) if n == "_" + m.group(2)), None)
    if i is None or at < symbols[i][0] or (i + 1 < len(symbols) and at >= symbols[i + 1][0]):
        print("outside: " + line)
for line in sorted(want - got):
    print("missing: " + line)
'
}

run() { # exit code 1 expected, then the check's arguments; leaves the output in $out
  local rc=0
  out="$("${check[@]}" "$@" 2>&1)" || rc=$?
  if [ "$rc" != 1 ]; then
    echo "FAILED: exit $rc, expected 1: check-binaries.py $*"; echo "$out"; fail=1
  fi
}

exact() { # what; the findings in $out must be the expected ones
  local found
  found="$(differences probe_i486.dll <<<"$out")"
  if [ -n "$found" ]; then
    echo "FAILED: $1:"; echo "$found"; fail=1
  else
    echo "ok: $1"
  fi
}

run "$probe"
exact "with its symbols"

mkdir -p "$dir/kit" "$dir/unstripped"
cp "$probe" "$dir/unstripped/probe_i486.dll"
i686-w64-mingw32-strip -o "$dir/kit/probe_i486.dll" "$probe"
run --unstripped "$dir/unstripped" "$dir/kit/probe_i486.dll"
exact "stripped, named from the unstripped copy"

# Without symbols: every expected finding, and beyond them only lines about
# the data from the constructor list on.
run "$dir/kit/probe_i486.dll"
lists="$(awk '$2 == "___CTOR_LIST__" { print $1 }' <<<"$symbols")"
found="$(NOTE="probe_i486.dll: (no symbols: names from the export table)" DATA_FROM="$lists" \
         differences probe_i486.dll <<<"$out")"
if [ -n "$found" ]; then
  echo "FAILED: stripped, no symbols:"; echo "$found"; fail=1
else
  echo "ok: stripped, no symbols"
fi

exit $fail
