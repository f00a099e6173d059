#!/usr/bin/env bash
# A fuzz campaign on the Linux stand-in of the private-profile functions
# (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer) for a set
# time: VXL_FUZZ_SECONDS, default 20. The test run's step
# (scripts/test.d/profile-fuzz.sh) runs a fixed number of inputs instead.
#
#   scripts/fuzz-profile.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
out=build/fuzz
mkdir -p "$out/profile-corpus"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target profile_fuzz -j 4 >/dev/null
cp build/fuzz-asan/tests/fuzz/profile_fuzz "$out/profile_fuzz"
export VXL_WINDOWS_DIR="$PWD/$out/windows"
printf '[S]\r\nk=abc\r\n' >"$out/profile-corpus/seed"
"$out/profile_fuzz" -max_total_time="${VXL_FUZZ_SECONDS:-20}" -max_len=4096 "$out/profile-corpus" 2>&1 | tail -3
