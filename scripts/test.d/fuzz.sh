#!/usr/bin/env bash
# Fuzzes the packet path (drain, decoding, extraction, registration,
# selection, delivery) with libFuzzer for a bounded time; any crash,
# sanitizer report or broken invariant fails the step.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
seconds="${VXL_FUZZ_SECONDS:-60}"
out=build/fuzz
rm -rf "$out/corpus"
mkdir -p "$out/corpus" # fresh each run, from the two seeds below

sources=(
  receiver/packets/*.cpp
  receiver/delivery/*.cpp
  receiver/card/card_port.cpp
  receiver/frame/state.cpp
  platform/host/port_io_host.cpp
  sim/broadcast/encoder.cpp
  tests/fuzz/packets_fuzz.cpp
)
clang++ -std=c++20 -O1 -g -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Wall -Wextra -Wno-unused-parameter "${sources[@]}" -o "$out/packets_fuzz"

# The seeds: small streams of each kind of operation.
printf '\x00\x03\x00\x00\x00\x21\x02\x04AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\x03\x06\x07\x00' >"$out/corpus/seed1"
printf '\x01\x05\x00\x02\xdfBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB\x06\x07\xff' >"$out/corpus/seed2"

log="$out/fuzz.log"
if ! "$out/packets_fuzz" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$out/" "$out/corpus" >"$log" 2>&1; then
  grep -E -A 30 'ERROR|runtime error|deadly signal' "$log" | head -n 60
  echo "fuzzing found a fault; the input is in $out/crash-* (log: $log)"
  exit 1
fi
tail -n 6 "$log"
