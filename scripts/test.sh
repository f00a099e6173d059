#!/usr/bin/env bash
# Every test, from a fresh machine: installs what is missing, then builds
# and runs the three suites, each one ctest run:
#   host     native, AddressSanitizer and UndefinedBehaviorSanitizer
#   shipped  the same suites 32-bit, the receiver compiled as it ships (its
#            i386 assembly and, forced on, its portable C++), the 486 model
#   win32    the Windows side under Wine, and the end-to-end steps of
#            scripts/test.d/ (label "step")
# A suite that fails does not stop the others. The last line counts them
# all: "test.sh: N passed, M failed"; the exit status is 1 after a failure.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="$(nproc)"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

scripts/setup-deps.sh || { echo "test.sh: installing what the tests need failed"; echo "test.sh: 0 passed, 1 failed"; exit 1; }

passed=0
failed=0
for preset in host shipped win32; do
  echo "== $preset =="
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs"; }; then
    echo "test.sh: the $preset build failed"
    failed=$((failed + 1))
    continue
  fi
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$logs/$preset.log"
  # "NN% tests passed, F tests failed out of T"
  summary="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/$preset.log" | tail -n1)"
  if [ -z "$summary" ]; then
    echo "test.sh: ctest --preset $preset printed no summary"
    failed=$((failed + 1))
    continue
  fi
  f="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")"
  t="$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")"
  passed=$((passed + t - f))
  failed=$((failed + f))
done

echo "test.sh: $passed passed, $failed failed"
[ "$failed" = 0 ]
