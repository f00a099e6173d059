#!/usr/bin/env bash
# Fuzzes the card side and the packet path (handshakes, detection, drain,
# decoding, extraction, registration, selection, delivery) with libFuzzer for
# a bounded time, starting from the corpus kept in tests/fuzz/corpus.hex; any
# crash, sanitizer report, broken invariant or port bound fails the step.
# Then reports the line coverage the kept corpus reaches.
#
#   VXL_FUZZ_SECONDS   fuzzing time (default 60)
#   VXL_FUZZ_JOBS      parallel fuzzing processes (default 1)
#   VXL_FUZZ_KEEP=1    afterwards, fold what the run found into the kept corpus
#                      (a set-cover merge; commit tests/fuzz/corpus.hex)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
seconds="${VXL_FUZZ_SECONDS:-60}"
jobs="${VXL_FUZZ_JOBS:-1}"
out=build/fuzz
rm -rf "$out/corpus"
mkdir -p "$out/corpus" # fresh each run, from the kept corpus
python3 scripts/fuzz-corpus.py unpack tests/fuzz/corpus.hex "$out/corpus"

# The host libraries with libFuzzer, ASan and UBSan (preset fuzz).
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target packets_fuzz quote_fuzz -j 4 >/dev/null
cp build/fuzz-asan/tests/fuzz/packets_fuzz "$out/packets_fuzz"

# The payload readers of include/vxlquote.h: a fixed number of inputs (a
# couple of seconds), from nothing.
rm -rf "$out/quote"
mkdir -p "$out/quote"
if ! (cd "$out/quote" && ../../fuzz-asan/tests/fuzz/quote_fuzz -runs=1000000 -max_len=64 -seed=1 -artifact_prefix=./) \
  > "$out/quote.log" 2>&1; then
  grep -E -A 20 'ERROR|runtime error|deadly signal' "$out/quote.log" | head -n 40
  echo "fuzzing the payload readers found a fault; the input is in $out/quote/crash-*"
  exit 1
fi
grep -E '^Done' "$out/quote.log" | sed 's/^/quote_fuzz: /'

log="$out/fuzz.log"
rm -f "$out"/fuzz-*.log
# From inside $out: with -jobs, libFuzzer writes its fuzz-N.log files there.
if ! (cd "$out" && ./packets_fuzz -max_total_time="$seconds" -max_len=16384 -len_control=20 -rss_limit_mb=2048 \
  -timeout=20 -print_final_stats=1 -jobs="$jobs" -workers="$jobs" -artifact_prefix=./ corpus) >"$log" 2>&1; then
  cat "$log" "$out"/fuzz-*.log 2>/dev/null | grep -E -A 30 'ERROR|runtime error|deadly signal|timeout' | head -n 60
  echo "fuzzing found a fault; the input is in $out/crash-* or $out/timeout-* (log: $log)"
  exit 1
fi
cat "$log" "$out"/fuzz-*.log 2>/dev/null | grep -E '^(#[0-9]+ *DONE|Done|stat::number_of_executed_units)' | tail -n 3

if [ "${VXL_FUZZ_KEEP:-0}" = 1 ]; then
  rm -rf "$out/kept" "$out/merged"
  mkdir -p "$out/kept" "$out/merged"
  python3 scripts/fuzz-corpus.py unpack tests/fuzz/corpus.hex "$out/kept"
  "$out/packets_fuzz" -set_cover_merge=1 "$out/merged" "$out/kept" "$out/corpus" >"$out/merge.log" 2>&1
  python3 scripts/fuzz-corpus.py pack "$out/merged" tests/fuzz/corpus.hex
  echo "kept corpus: $(wc -l <tests/fuzz/corpus.hex) inputs"
fi

scripts/fuzz-coverage.sh
