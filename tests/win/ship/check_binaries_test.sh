#!/usr/bin/env bash
# The binary check itself (scripts/check-binaries.py), on probes whose faults
# are known from their few lines of source: it must fail on a program built
# the old way (MinGW runtime, default code generation), naming the function
# of each fault from the unstripped copy of the stripped file; name every
# kind of instruction the i486 lacks and a static constructor; tell the
# default code generation from the shipped one on the same C functions; and
# read the Windows version.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
runtime="$1" p6="$2" i486="$3" asm="$4" subsystem6="$5"
check=(python3 "$root/scripts/check-binaries.py")
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail=0

run() { # exit code expected, then the check's arguments; leaves the output in $out
  local want="$1" rc=0
  shift
  out="$("${check[@]}" "$@" 2>&1)" || rc=$?
  if [ "$rc" != "$want" ]; then
    echo "FAILED: exit $rc, expected $want: check-binaries.py $*"; echo "$out"; fail=1
  fi
}
has() { # what, then extended regular expressions that some line of $out must match
  local what="$1" pattern missing=0
  shift
  for pattern in "$@"; do
    if ! grep -qE -- "$pattern" <<<"$out"; then
      echo "FAILED: $what: no line matches: $pattern"; missing=1; fail=1
    fi
  done
  if [ $missing = 0 ]; then echo "ok: $what"; else echo "$out"; fi
}

# The old way, stripped as a kit ships it, its symbols in an unstripped copy.
mkdir -p "$dir/kit" "$dir/unstripped"
cp "$runtime" "$dir/unstripped/probe_runtime.exe"
i686-w64-mingw32-strip -o "$dir/kit/probe_runtime.exe" "$runtime"
run 1 --unstripped "$dir/unstripped" --no-runtime probe_runtime.exe "$dir/kit/probe_runtime.exe"
has "old way: start-up code, TLS directory, C runtime import, constructor" \
  '^probe_runtime\.exe: __tmainCRTStartup: 0x[0-9a-f]+: cmov[a-z]+ [^ ]+: not an i486 instruction$' \
  '^probe_runtime\.exe: has a TLS directory \(RVA 0x[0-9a-f]+; callbacks: __dyn_tls_init@12, __dyn_tls_dtor@12\), which Windows 95 refuses$' \
  '^probe_runtime\.exe: imports the C runtime DLL msvcrt\.dll$' \
  '^probe_runtime\.exe: static constructor [^ ]+, which nothing calls without the C runtime$'

# The same C functions: default code generation fails, the shipped flags pass.
run 1 --no-runtime probe_cpu_p6.exe "$p6"
has "default code generation" \
  '^probe_cpu_p6\.exe: ProbeSmaller: 0x[0-9a-f]+: cmov[a-z]+ ' \
  '^probe_cpu_p6\.exe: ProbeBelow: 0x[0-9a-f]+: fu?comip? '
run 0 --no-runtime probe_cpu_i486.exe "$i486"
has "shipped code generation" \
  '^probe_cpu_i486\.exe: i486 code \([0-9]+ instructions; as data 0 jump tables, 2 constructor/destructor lists\), no TLS directory, Windows 4\.0; imports KERNEL32\.dll, no C runtime$'

# One function per instruction, each named, and nothing else.
run 1 --no-runtime probe_asm.exe "$asm"
expected="probe_asm.exe: ProbeCpuid: cpuid: not an i486 instruction
probe_asm.exe: ProbeRdtsc: rdtsc: not an i486 instruction
probe_asm.exe: ProbeCmpxchg8b: cmpxchg8b (%esi): not an i486 instruction
probe_asm.exe: ProbeCmov: cmovne %ecx,%eax: not an i486 instruction
probe_asm.exe: ProbeFcmov: fcmovb %st(1),%st: not an i486 instruction
probe_asm.exe: ProbeFcomi: fcomi %st(1),%st: not an i486 instruction
probe_asm.exe: ProbeFucomip: fucomip %st(1),%st: not an i486 instruction
probe_asm.exe: ProbeLongNop: nopl 0x0(%eax,%eax,1): not an i486 instruction
probe_asm.exe: ProbeMmx: movd %eax,%mm0: not an i486 instruction
probe_asm.exe: ProbeSse: movd %eax,%xmm0: not an i486 instruction
probe_asm.exe: static constructor ProbeStart, which nothing calls without the C runtime"
got="$(sed -E 's/: 0x[0-9a-f]+: /: /' <<<"$out" | sort)"
if [ "$got" != "$(sort <<<"$expected")" ]; then
  echo "FAILED: instructions: output differs:"; diff <(sort <<<"$expected") <(echo "$got") || true; fail=1
else
  echo "ok: instructions"
fi

# Marked for Windows 6.0.
run 1 "$subsystem6"
has "Windows version" '^probe_subsystem6\.exe: subsystem version 6\.0, not 4\.0$'

exit $fail
