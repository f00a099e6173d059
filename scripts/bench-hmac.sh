#!/usr/bin/env bash
# The keyed check's cost on a 486: OpenDatagram (header, HMAC-SHA-256 over
# the datagram, the compare) on full keyed datagrams of 35 packets, built as
# the DLL ships (preset shipped: 32-bit, -march=i486 -mtune=pentium, -O3),
# counted by callgrind and priced in i486 clocks by scripts/i486-clocks.py.
#
#   scripts/bench-hmac.sh [DATAGRAMS]   (default 200)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
n="${1:-200}"
cmake --preset shipped >/dev/null
cmake --build --preset shipped --target hmac_bench >/dev/null
bench="$(find build/shipped -name hmac_bench -type f -perm -u+x | head -n1)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out/cg" --collect-atstart=no --toggle-collect='OpenDatagram*' \
  --dump-instr=yes --collect-jumps=yes --compress-strings=no --compress-pos=no "$bench" --datagrams "$n" 2>/dev/null
echo "per datagram of 1,471 bytes (35 packets):"
scripts/i486-clocks.py "$out/cg" --per "$n"
