#!/usr/bin/env bash
# Instructions per staged packet through extraction and selection, counted
# by callgrind (repeatable, unlike times on a shared machine), for a
# realistic stream: 16 registered items, each packet sent three times,
# bit-error rate 1e-4. Then the Google Benchmark timings.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
dir=build/bench
staged="${VXL_BENCH_PACKETS:-20000}"

cmake --preset host -B "$dir" -DVXL_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target packets_bench -j "$(nproc)" >/dev/null
bench="$dir/tests/bench/packets_bench"

# Only what runs inside SelectRecords is counted (extraction included).
out="$dir/callgrind.out"
summary="$(valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
  --toggle-collect='SelectRecords()' "$bench" --staged="$staged" 2>&1)"
echo "$summary" | grep -E '^staged'
count="$(echo "$summary" | grep -E '^staged' | awk '{print $2}')"
ir="$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')"
echo "instructions in extraction and selection: $ir"
echo "instructions per staged packet: $(( ir / count ))"

"$bench" --benchmark_min_time=0.5
