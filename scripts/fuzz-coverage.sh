#!/usr/bin/env bash
# Line coverage of receiver/card and receiver/packets reached by running the
# fuzz target once over a corpus (default: the kept one,
# tests/fuzz/corpus.hex), with clang's source-based coverage. Prints the
# per-file table and fails below 95 % over the two rooms' .cpp files (their
# headers add tables computed at compile time, whose builders no run
# executes).
#
#   scripts/fuzz-coverage.sh [CORPUS_DIR...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
out=build/fuzz/coverage
rm -rf "$out"
mkdir -p "$out"
if [ $# = 0 ]; then
  python3 scripts/fuzz-corpus.py unpack tests/fuzz/corpus.hex "$out/kept"
  set -- "$out/kept"
fi
# The Debian tools carry the version in their names.
profdata="$(command -v llvm-profdata || command -v llvm-profdata-14)"
cov="$(command -v llvm-cov || command -v llvm-cov-14)"

# The host libraries with clang's coverage instrumentation (preset fuzz-coverage).
cmake --preset fuzz-coverage >/dev/null
cmake --build --preset fuzz-coverage --target packets_fuzz -j 4 >/dev/null
cp build/fuzz-coverage/tests/fuzz/packets_fuzz "$out/packets_fuzz_cov"
LLVM_PROFILE_FILE="$out/run.profraw" "$out/packets_fuzz_cov" -runs=0 "$@" >"$out/run.log" 2>&1
"$profdata" merge -sparse "$out/run.profraw" -o "$out/run.profdata"

rooms=(receiver/card/*.cpp receiver/packets/*.cpp)
"$cov" report "$out/packets_fuzz_cov" -instr-profile="$out/run.profdata" "${rooms[@]}" | tee "$out/report.txt"
# TOTAL line: ... Lines Missed Cover ...; the line columns are the 8th to 10th.
total="$(awk '/^TOTAL/ { print $10 }' "$out/report.txt" | tr -d '%')"
echo "fuzz corpus ($(find "$@" -type f | wc -l) inputs): line coverage of receiver/card and receiver/packets ${total} %"
awk -v t="$total" 'BEGIN { exit !(t >= 95.0) }' || { echo "below 95 %"; exit 1; }
