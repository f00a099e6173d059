#!/usr/bin/env bash
# The fuzz target over the kept corpus (tests/fuzz/corpus.hex), each input
# once (-runs=0): the card side and the packet path with AddressSanitizer
# and UndefinedBehaviorSanitizer, every invariant and port bound checked;
# then the payload readers (include/vxlquote.h) for a fixed million inputs
# and the quote terminal's record path for a fixed number;
# then the line coverage the corpus reaches (scripts/fuzz-coverage.sh, at
# least 95 %). A timed campaign that looks for new inputs is
# scripts/fuzz.sh.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
root="$PWD"
out=build/fuzz/replay
rm -rf "$out"
mkdir -p "$out/corpus"
python3 scripts/fuzz-corpus.py unpack tests/fuzz/corpus.hex "$out/corpus"
# Under ctest the fixture win.prerequisite.fuzz has built the target.
[ "${VXL_BUILT:-0}" = 1 ] || bash tests/win/steps/prerequisite.sh fuzz >/dev/null
inputs="$(find "$out/corpus" -type f | wc -l)"
[ "$inputs" -gt 0 ] || { echo "FAILED: no inputs in tests/fuzz/corpus.hex"; exit 1; }
if ! build/fuzz-asan/tests/fuzz/packets_fuzz -runs=0 -rss_limit_mb=2048 -timeout=60 -artifact_prefix="$out/" "$out/corpus" \
  > "$out/replay.log" 2>&1; then
  grep -E -A 30 'ERROR|runtime error|deadly signal|timeout' "$out/replay.log" | head -n 60
  echo "FAILED: an input of the kept corpus fails (log: $out/replay.log)"
  exit 1
fi
echo "ok: the kept corpus, $inputs inputs, each run once: $(grep -E '^#[0-9]+ *(INITED|DONE)' "$out/replay.log" | tail -n1)"

# A target for a fixed number of inputs, from nothing (deterministic:
# -seed=1): its name, the number, the longest input, what it fuzzes.
fixed_runs() {
  local target="$1" runs="$2" max_len="$3" what="$4"
  rm -rf "$out/$target"
  mkdir -p "$out/$target"
  if ! (cd "$out/$target" && "$root/build/fuzz-asan/tests/fuzz/$target" -runs="$runs" -max_len="$max_len" -seed=1 \
          -artifact_prefix=./) > "$out/$target.log" 2>&1; then
    grep -E -A 20 'ERROR|runtime error|deadly signal' "$out/$target.log" | head -n 40
    echo "fuzzing $what found a fault; the input is in $out/$target/crash-*"
    exit 1
  fi
  grep -E '^Done' "$out/$target.log" | sed "s/^/$target: /"
}
# The payload readers of include/vxlquote.h (a couple of seconds).
fixed_runs quote_fuzz 1000000 64 "the payload readers"
# The quote terminal's record path (examples/terminal/market.cpp): runs of
# records from the input.
fixed_runs market_fuzz 200000 512 "the terminal's record path"
scripts/fuzz-coverage.sh
