#!/usr/bin/env bash
# The Linux stand-in of the private-profile functions under libFuzzer
# (AddressSanitizer, UndefinedBehaviorSanitizer) for a fixed number of
# inputs from a fixed seed: the same work on every machine, however fast. A
# timed campaign is scripts/fuzz-profile.sh.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
out=build/fuzz/profile-replay
rm -rf "$out"
mkdir -p "$out/corpus" "$out/windows"
# Under ctest the fixture win.prerequisite.fuzz has built the target.
[ "${VXL_BUILT:-0}" = 1 ] || bash tests/win/steps/prerequisite.sh fuzz >/dev/null
export VXL_WINDOWS_DIR="$PWD/$out/windows"
printf '[S]\r\nk=abc\r\n' >"$out/corpus/seed"
if ! build/fuzz-asan/tests/fuzz/profile_fuzz -runs=12000 -seed=1 -max_len=4096 -artifact_prefix="$out/" "$out/corpus" > "$out/fuzz.log" 2>&1; then
  grep -E -A 30 'ERROR|runtime error|deadly signal|timeout' "$out/fuzz.log" | head -n 60
  echo "FAILED: the private-profile functions fail an input (log: $out/fuzz.log, input in $out)"
  exit 1
fi
echo "ok: 12000 inputs from seed 1: $(grep -E '^#[0-9]+ *DONE' "$out/fuzz.log" | tail -n1)"
