#!/usr/bin/env bash
# Fuzzes the Linux stand-in of the private-profile functions for a short
# while (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
out=build/fuzz
mkdir -p "$out/profile-corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
  tests/config/profile_fuzz.cpp platform/host/profile_host.cpp -o "$out/profile_fuzz"
export VXL_WINDOWS_DIR="$PWD/$out/windows"
printf '[S]\r\nk=abc\r\n' >"$out/profile-corpus/seed"
"$out/profile_fuzz" -max_total_time="${VXL_FUZZ_SECONDS:-20}" -max_len=4096 "$out/profile-corpus" 2>&1 | tail -3
