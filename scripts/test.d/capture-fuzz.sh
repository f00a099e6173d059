#!/usr/bin/env bash
# The capture reader, vxlcap-info's summary and the virtual card's replay
# (tests/fuzz/capture_fuzz.cpp, libFuzzer with ASan and UBSan; the fuzz
# preset built whole first) over the kept corpus,
# tests/fuzz/capture_corpus.hex, each input once (-runs=0): any crash,
# sanitizer report or broken invariant fails the step.
#
#   VXL_CAPTURE_FUZZ_SECONDS=N  afterwards, fuzz for N seconds (a campaign, not
#                               part of the regression run)
#   VXL_FUZZ_KEEP=1             then fold what it found into the kept corpus
#                               (a set-cover merge; commit the .hex file)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
out=build/fuzz/capture
rm -rf "$out/corpus"
mkdir -p "$out/corpus"
python3 scripts/fuzz-corpus.py unpack tests/fuzz/capture_corpus.hex "$out/corpus"
# The whole fuzz preset builds (clang: every target, not only this one);
# under ctest the fixture win.prerequisite.fuzz has built it.
[ "${VXL_BUILT:-0}" = 1 ] || bash tests/win/steps/prerequisite.sh fuzz >/dev/null ||
  { echo "cmake --build --preset fuzz failed"; exit 1; }
cp build/fuzz-asan/tests/fuzz/capture_fuzz "$out/capture_fuzz"

run() { # log, libFuzzer arguments...
  local log="$1"; shift
  if ! (cd "$out" && ./capture_fuzz -max_len=8192 -timeout=20 -rss_limit_mb=2048 -artifact_prefix=./ "$@" corpus) \
      >"$log" 2>&1; then
    grep -E -A 30 'ERROR|runtime error|deadly signal|timeout' "$log" | head -n 60
    echo "capture fuzzing found a fault; the input is in $out/crash-* or $out/timeout-* (log: $log)"
    exit 1
  fi
}
run "$out/replay.log" -runs=0
echo "ok: the kept capture corpus: $(ls "$out/corpus" | wc -l) inputs, no fault"

seconds="${VXL_CAPTURE_FUZZ_SECONDS:-0}"
if [ "$seconds" != 0 ]; then
  run "$out/fuzz.log" -max_total_time="$seconds" -print_final_stats=1
  grep -E '^stat::number_of_executed_units' "$out/fuzz.log" || true
  if [ "${VXL_FUZZ_KEEP:-0}" = 1 ]; then
    rm -rf "$out/kept" "$out/merged"
    mkdir -p "$out/kept" "$out/merged"
    python3 scripts/fuzz-corpus.py unpack tests/fuzz/capture_corpus.hex "$out/kept"
    "$out/capture_fuzz" -set_cover_merge=1 "$out/merged" "$out/kept" "$out/corpus" >"$out/merge.log" 2>&1
    python3 scripts/fuzz-corpus.py pack "$out/merged" tests/fuzz/capture_corpus.hex
    echo "kept capture corpus: $(wc -l <tests/fuzz/capture_corpus.hex) inputs"
  fi
fi
