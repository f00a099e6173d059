#!/usr/bin/env bash
# The packet path's cost in instructions, counted by callgrind (repeatable,
# unlike times on a shared machine), side by side with libzvbi's IDL
# format A demultiplexer on packets of the same sizes, copies and error rate:
#   - the clean stream (each record once, no bit errors), the bench stream
#     (each record three times, bit-error rate 1e-4) and the byte-error
#     stream (three copies, 5 % of bytes damaged), 16 registered items
#     (tests/bench/bench_stream.h), on the host build (x86-64, -O3);
#   - the same on the shipped code: the receiver core built as the DLL is
#     compiled (32-bit, the shipped -march/-mtune, -O3, the library's flags,
#     plain i486 memcpy/memset; the preset shipped) through the
#     virtual card, ReceiveInfo and DataAcquisition, against Debian's i386
#     libzvbi, and the port layer per port access;
#   - the virtual card per packet read, with and without the host port seam
#     that carries each access to it, and the whole ReceiveInfo with it;
# then the Google Benchmark timings. Installs what it needs from Debian's
# packages when missing. VXL_BENCH_RECORDS sets the stream's length.
# docs/packets.md says what each count includes.
#
#   scripts/bench-packets.sh [--no-wine] [--shipped-only]
#
# --shipped-only: the shipped code section alone (the four closing lines).
#
# Last, unless --no-wine: the highest packet rate the shipped DLL sustains
# under Wine with the stand-in driver (scripts/bench-wine-rate.sh, about two
# minutes; builds the Windows side).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
wine=1
shipped_only=0
for arg in "$@"; do
  case "$arg" in
    --no-wine) wine=0 ;;
    --shipped-only) shipped_only=1; wine=0 ;;
  esac
done
dir=build/bench
records="${VXL_BENCH_RECORDS:-20000}"
card_records=5000

scripts/setup-deps.sh cmake ninja-build g++ pkg-config libbenchmark-dev libgtest-dev valgrind libzvbi-dev

cmake --preset host -B "$dir" -DVXL_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target packets_bench zvbi_bench -j "$(nproc)" >/dev/null
bench="$dir/tests/bench/packets_bench"
zvbi="$dir/tests/bench/zvbi_bench"

# count OUTFILE FUNCTION... -- PROGRAM ARGS: runs the program under callgrind
# counting only inside the functions; prints the program's output, then the
# instruction count on a line "Ir N".
count() {
  local out="$1"; shift
  local toggles=()
  while [ "$1" != "--" ]; do toggles+=("--toggle-collect=$1"); shift; done
  shift
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no "${toggles[@]}" "$@" 2>/dev/null
  echo "Ir $(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')"
}
field() { awk -v k="$1" '{for (i = 1; i < NF; ++i) if ($i == k) {print $(i + 1); exit}}'; }
per() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.0f", a / b}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
# ratio2 A B C D: (A / B) / (C / D)
ratio2() { awk -v a="$1" -v b="$2" -v c="$3" -v d="$4" 'BEGIN {printf "%.2f", (a / b) / (c / d)}'; }

if [ "$shipped_only" = 0 ]; then
echo "== packet path, $records records per stream (Ir = instructions counted by callgrind)"
for stream in clean three-copy byte-error; do
  flag="--stream=$stream"
  ours="$(count "$dir/callgrind.ours.$stream" 'SelectRecords()' -- "$bench" --records="$records" $flag)"
  peer="$(count "$dir/callgrind.zvbi.$stream" 'vbi_idl_demux_feed' -- "$zvbi" --packets="$records" $flag)"
  ours_ir="$(echo "$ours" | field Ir)"; staged="$(echo "$ours" | field staged)"
  peer_ir="$(echo "$peer" | field Ir)"; fed="$(echo "$peer" | field fed)"
  echo "-- $stream stream"
  echo "ours: $(echo "$ours" | grep '^staged')"
  echo "ours: $(echo "$ours" | grep '^digest')"
  echo "zvbi: $(echo "$peer" | grep '^fed')"
  echo "ours Ir per staged packet: $(per "$ours_ir" "$staged")"
  echo "zvbi Ir per packet fed: $(per "$peer_ir" "$fed")"
  echo "ours Ir per record sent: $(per "$ours_ir" "$records"), zvbi: $(per "$peer_ir" "$records"), ours/zvbi: $(ratio "$ours_ir" "$peer_ir")"
done

fi

echo "== shipped code: 32-bit as the DLL is compiled, $records records per stream"
scripts/setup-deps.sh g++-multilib libzvbi-dev:i386
cmake --preset shipped >/dev/null
cmake --build --preset shipped --target packets_bench zvbi_bench -j "$(nproc)" >/dev/null
m32=build/shipped/tests/bench
# The port layer's entries from the drain; the port seam and the card
# behind them are inside them.
port_layer=('QueryStatus(*' 'ReadPacket(*' 'QueryAndReadPacket(*' 'CommandAndWait(*' 'PortCall::*')
declare -A line
for stream in clean three-copy byte-error; do
  flag="--stream=$stream"
  whole="$(count "$dir/callgrind.m32.whole" 'ReceiveInfo' 'DataAcquisition' -- "$m32/packets_bench" --card="$records" $flag)"
  port="$(count "$dir/callgrind.m32.port" "${port_layer[@]}" -- "$m32/packets_bench" --card="$records" $flag)"
  peer="$(count "$dir/callgrind.m32.zvbi" 'vbi_idl_demux_feed' -- "$m32/zvbi_bench" --packets="$records" $flag)"
  ours_ir=$(( $(echo "$whole" | field Ir) - $(echo "$port" | field Ir) ))
  staged="$(echo "$whole" | field staged)"; delivered="$(echo "$whole" | field delivered)"
  peer_ir="$(echo "$peer" | field Ir)"; fed="$(echo "$peer" | field fed)"; peer_delivered="$(echo "$peer" | field delivered)"
  echo "-- $stream stream"
  echo "ours: read $(echo "$whole" | field read), $(echo "$whole" | grep '^received')"
  echo "ours: $(echo "$whole" | grep '^digest')"
  echo "zvbi: $(echo "$peer" | grep '^fed')"
  echo "ours Ir (drain without its port accesses, selection, DataAcquisition): $ours_ir"
  if [ "$stream" = byte-error ]; then
    a="$(per "$ours_ir" "$delivered")"; b="$(per "$peer_ir" "$peer_delivered")"
    line[$stream]="shipped code, $stream stream: ours $a Ir per record delivered, zvbi $b Ir per record delivered, ours/zvbi $(ratio2 "$ours_ir" "$delivered" "$peer_ir" "$peer_delivered")"
  else
    a="$(per "$ours_ir" "$staged")"; b="$(per "$peer_ir" "$fed")"
    line[$stream]="shipped code, $stream stream: ours $a Ir per staged packet, zvbi $b Ir per packet, ours/zvbi $(ratio2 "$ours_ir" "$staged" "$peer_ir" "$fed")"
  fi
done
port="$(count "$dir/callgrind.m32.port" "${port_layer[@]}" -- "$m32/packets_bench" --card="$card_records")"
seam="$(count "$dir/callgrind.m32.seam" 'PortIn(unsigned short)' 'PortOut(unsigned short, unsigned char)' \
  -- "$m32/packets_bench" --card="$card_records")"
port_accesses="$("$m32/packets_bench" --accesses="$card_records" | awk '/^port accesses/ {print $3}')"
line[port]="shipped code, port layer: $(awk -v p="$(echo "$port" | field Ir)" -v s="$(echo "$seam" | field Ir)" \
  -v a="$port_accesses" 'BEGIN {printf "%.1f", (p - s) / a}') Ir per port access"
for k in clean three-copy byte-error port; do echo "${line[$k]}"; done

[ "$shipped_only" = 1 ] && { rm -f "$dir"/callgrind.*; exit 0; }

echo "== virtual card, three-copy stream of $card_records records through ReceiveInfo"
# The card's own work: its port entries (the direct ones the host seam
# calls, and the virtual ones) and the packets queued.
card="$(count "$dir/callgrind.card" 'sim::VirtualCard::In(unsigned short)' \
  'sim::VirtualCard::Out(unsigned short, unsigned char)' 'sim::VirtualCard::DirectIn(*' \
  'sim::VirtualCard::DirectOut(*' 'sim::VirtualCard::QueuePacket(*' -- "$bench" --card="$card_records")"
# The same with the host's port seam that carries each access to the card.
seam="$(count "$dir/callgrind.seam" 'PortIn(unsigned short)' 'PortOut(unsigned short, unsigned char)' \
  'sim::VirtualCard::QueuePacket(*' -- "$bench" --card="$card_records")"
whole="$(count "$dir/callgrind.receive" 'ReceiveInfo' -- "$bench" --card="$card_records")"
read="$(echo "$card" | field read)"
echo "$(echo "$card" | grep '^received')"
echo "packets read: $read"
echo "virtual card Ir per packet read: $(per "$(echo "$card" | field Ir)" "$read")"
echo "virtual card and the host port seam (PortIn, PortOut) Ir per packet read: $(per "$(echo "$seam" | field Ir)" "$read")"
echo "ReceiveInfo (drain, port dispatch, card, selection) Ir per packet read: $(per "$(echo "$whole" | field Ir)" "$read")"

accesses="$("$bench" --accesses=1000 | awk '/^port accesses/ {print $NF}')"
echo "port accesses per packet read: $accesses"
echo "virtual card Ir per port access: $(awk -v c="$(echo "$card" | field Ir)" -v r="$read" -v a="$accesses" 'BEGIN {printf "%.1f", c / r / a}')"
rm -f "$dir"/callgrind.*

echo "== timings"
"$bench" --benchmark_min_time=0.5

if [ "$wine" = 1 ]; then
  echo "== the shipped DLL under Wine with the stand-in driver"
  VXL_PORT_ACCESSES_PER_PACKET="$accesses" scripts/bench-wine-rate.sh
fi
