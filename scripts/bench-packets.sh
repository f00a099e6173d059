#!/usr/bin/env bash
# The packet path's cost in instructions, counted by callgrind (repeatable,
# unlike times on a shared machine), side by side with libzvbi's IDL
# format A demultiplexer fed the same packets (the same records, copies and
# damage, in its own format), every figure divided alike: per packet read
# (the packets the card hands over, the packets fed) on both sides, then
# per record delivered, with the records the station never sent counted
# apart ("wrong"). The streams (tests/bench/bench_stream.h, 16 registered
# items): clean (each record once, no bit errors), three-copy (each record
# three times, bit-error rate 1e-4), byte-error (three copies, 5 % of bytes
# damaged), and on the shipped code also the three-copy stream at the call
# pattern of the default broadcast (1.6 packets per ReceiveInfo, as its
# notifications give them, where the others queue 120 a call).
#   - on the host build (x86-64, -O3): ours inside SelectRecords;
#   - on the shipped code: the receiver core built as the DLL is compiled
#     (32-bit, the shipped -march/-mtune, -O3, the library's flags, plain
#     i486 memcpy/memset; the preset shipped) through the virtual card,
#     ReceiveInfo and DataAcquisition, against Debian's i386 libzvbi: ours
#     without the port loop, then the whole path with it beside the port
#     accesses per packet, an estimate of i486 clocks per packet for both
#     sides (scripts/i486-clocks.py) and the share of a 486's time that
#     reception takes at 850 packets/s, each port access at ISA speed (1 us);
#   - the registration streams on the shipped code (tests/bench/bench_stream.h:
#     one family registered each, consecutive numbers, items 4, 8 or 16
#     apart, the 256 entries of the sixteen class-1 items; clean, 120
#     packets per call): the same counts per packet read and RegisterInfo's
#     per call, each against the consecutive one (libzvbi's demultiplexer
#     takes one address: no peer column);
#   - the virtual card per packet read, with and without the host port seam
#     that carries each access to it, and the whole ReceiveInfo with it;
# then the Google Benchmark timings. Installs what it needs from Debian's
# packages when missing. VXL_BENCH_RECORDS sets the stream's length.
# docs/packets.md says what each count includes.
#
#   scripts/bench-packets.sh [--no-wine] [--shipped-only | --registrations-only]
#
# --shipped-only: the shipped code sections alone (streams, registrations);
# --registrations-only: the registration streams alone.
#
# Last, unless --no-wine: under Wine with the stand-in driver, the packets
# per ReceiveInfo of the default broadcast and the highest packet rate the
# shipped DLL sustains (scripts/bench-wine-rate.sh, about three minutes;
# builds the Windows side).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
wine=1
shipped_only=0
registrations_only=0
for arg in "$@"; do
  case "$arg" in
    --no-wine) wine=0 ;;
    --shipped-only) shipped_only=1; wine=0 ;;
    --registrations-only) registrations_only=1; shipped_only=1; wine=0 ;;
    *) echo "bench-packets.sh: unknown option $arg" >&2; exit 2 ;;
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

# The streams of the comparison: name, stream, ReceiveInfo call pattern.
streams=(clean three-copy byte-error calls)
stream_of() { [ "$1" = calls ] && echo three-copy || echo "$1"; }
per_call_of() { [ "$1" = calls ] && echo default || echo 120; }
label_of() {
  [ "$1" = calls ] && echo "three-copy stream at the default broadcast's call pattern (1.6 packets per ReceiveInfo)" \
    || echo "$1 stream"
}
# ratio of per-item figures, "-" when a side delivered nothing
per_or_dash() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.0f", a / b; else printf "-"}'; }

if [ "$shipped_only" = 0 ]; then
echo "== packet path on the host build, $records records per stream (Ir = instructions counted by callgrind)"
echo "   ours: SelectRecords over the packets the drain stages; zvbi: vbi_idl_demux_feed; both fed the same"
echo "   records with the same damage, divided by the same packets read"
for stream in clean three-copy byte-error; do
  flag="--stream=$stream"
  ours="$(count "$dir/callgrind.ours.$stream" 'SelectRecords()' -- "$bench" --records="$records" $flag)"
  peer="$(count "$dir/callgrind.zvbi.$stream" 'vbi_idl_demux_feed' -- "$zvbi" --packets="$records" --seed=11 $flag)"
  peer_wrong="$("$zvbi" --packets="$records" --seed=11 --wrong $flag | awk '/^delivered/ {print $4}')"
  ours_ir="$(echo "$ours" | field Ir)"; read="$(echo "$ours" | field read)"
  delivered="$(echo "$ours" | grep '^delivered' | field delivered)"; wrong="$(echo "$ours" | grep '^delivered' | field wrong)"
  peer_ir="$(echo "$peer" | field Ir)"; fed="$(echo "$peer" | field fed)"; peer_delivered="$(echo "$peer" | field delivered)"
  echo "-- $stream stream"
  echo "ours: read $read, $(echo "$ours" | grep '^staged'), wrong $wrong"
  echo "ours: $(echo "$ours" | grep '^digest')"
  echo "zvbi: $(echo "$peer" | grep '^fed'), wrong $peer_wrong"
  echo "per packet read: ours $(per "$ours_ir" "$read") Ir, zvbi $(per "$peer_ir" "$fed") Ir, ours/zvbi $(ratio2 "$ours_ir" "$read" "$peer_ir" "$fed")"
  echo "per record delivered: ours $(per_or_dash "$ours_ir" "$delivered") Ir ($(per_or_dash "$ours_ir" $((delivered - wrong))) per right one), zvbi $(per_or_dash "$peer_ir" "$peer_delivered") Ir ($(per_or_dash "$peer_ir" $((peer_delivered - peer_wrong))) per right one)"
done
fi

echo "== shipped code: 32-bit as the DLL is compiled, $records records per stream, ours and zvbi on the same packets"
scripts/setup-deps.sh g++-multilib libzvbi-dev:i386
cmake --preset shipped >/dev/null
cmake --build --preset shipped --target packets_bench zvbi_bench -j "$(nproc)" >/dev/null
m32=build/shipped/tests/bench
# The port loop: the port layer's entries from the drain (the host port
# seam and the card behind it are not counted, see below).
port_loop='^(QueryAndReadPacket|CommandAndWait|PortCall::|\(anonymous namespace\)::WaitOn)'
clock_counts=(--dump-instr=yes --collect-jumps=yes --compress-strings=no --compress-pos=no)
# The share of a 486's time at 850 packets/s: CLOCKS per packet at MHZ,
# plus ACCESSES port accesses of 1 us each.
share() { awk -v c="$1" -v f="$2" -v a="$3" 'BEGIN {printf "%.1f %%", (c / (f * 1e6) + a * 1e-6) * 850 * 100}'; }
declare -A line
[ "$registrations_only" = 1 ] && streams=()
for name in "${streams[@]}"; do
  stream="$(stream_of "$name")"; flag="--stream=$stream"; calls="--per-call=$(per_call_of "$name")"
  # Ours: ReceiveInfo and DataAcquisition through the virtual card, without
  # the host's port seam (PortIn, PortOut) and the card inside it: the
  # counting stops on entering the seam and resumes on leaving it.
  ours="$(valgrind --tool=callgrind --callgrind-out-file="$dir/callgrind.m32.ours" --collect-atstart=no \
    --toggle-collect=ReceiveInfo --toggle-collect=DataAcquisition \
    --toggle-collect='PortIn(unsigned short)' --toggle-collect='PortOut(unsigned short, unsigned char)' \
    "${clock_counts[@]}" "$m32/packets_bench" --card="$records" $flag $calls 2>/dev/null)"
  read="$(echo "$ours" | grep '^read' | field read)"
  # The seam's calls stand for the DLL's in and out instructions, whose
  # time is the port access's own (below).
  ours_486="$(scripts/i486-clocks.py "$dir/callgrind.m32.ours" --per "$read" --group "port=$port_loop" \
    --port-call '<_Z(6PortInt|7PortOutth)>')"
  accesses="$("$m32/packets_bench" --accesses="$records" $flag $calls | awk '/^port accesses/ {print $NF}')"
  peer="$(valgrind --tool=callgrind --callgrind-out-file="$dir/callgrind.m32.zvbi" --collect-atstart=no \
    --toggle-collect=vbi_idl_demux_feed "${clock_counts[@]}" "$m32/zvbi_bench" --packets="$records" --seed=12 $flag 2>/dev/null)"
  fed="$(echo "$peer" | field fed)"; peer_delivered="$(echo "$peer" | field delivered)"
  peer_486="$(scripts/i486-clocks.py "$dir/callgrind.m32.zvbi" --per "$fed")"
  peer_wrong="$("$m32/zvbi_bench" --packets="$records" --seed=12 --wrong $flag | awk '/^delivered/ {print $4}')"
  # per packet read, from the clock script's counts
  whole="$(echo "$ours_486" | awk '/^Ir/ {print $2}')"; whole_clocks="$(echo "$ours_486" | awk '/^Ir/ {print $4}')"
  port_ir="$(echo "$ours_486" | awk '/^port:/ {print $3}')"; port_clocks="$(echo "$ours_486" | awk '/^port:/ {print $5}')"
  own="$(awk -v w="$whole" -v p="$port_ir" 'BEGIN {print w - p}')"
  own_total="$(awk -v o="$own" -v r="$read" 'BEGIN {printf "%.0f", o * r}')"
  peer_ir="$(echo "$peer_486" | awk '/^Ir/ {print $2}')"; peer_clocks="$(echo "$peer_486" | awk '/^Ir/ {print $4}')"
  peer_total="$(awk -v o="$peer_ir" -v r="$fed" 'BEGIN {printf "%.0f", o * r}')"
  delivered="$(echo "$ours" | grep '^delivered' | field delivered)"; wrong="$(echo "$ours" | grep '^delivered' | field wrong)"
  [ "$fed" = "$read" ] || { echo "bench-packets.sh: ours read $read packets, zvbi was fed $fed" >&2; exit 1; }
  echo "-- $(label_of "$name"): $read packets read by each side"
  echo "ours: $(echo "$ours" | grep '^calls'), $(echo "$ours" | grep '^received' | sed 's/ delivered.*//'), delivered $delivered, wrong $wrong"
  echo "ours: $(echo "$ours" | grep '^digest')"
  echo "zvbi: delivered $peer_delivered, wrong $peer_wrong, rejected $(echo "$peer" | field rejected)"
  echo "per packet read: ours $(per "$own" 1) Ir (drain without its port loop, selection, DataAcquisition), zvbi $(per "$peer_ir" 1) Ir, ours/zvbi $(ratio "$own" "$peer_ir")"
  echo "per record delivered: ours $(per_or_dash "$own_total" "$delivered") Ir ($(per_or_dash "$own_total" $((delivered - wrong))) per right one), zvbi $(per_or_dash "$peer_total" "$peer_delivered") Ir ($(per_or_dash "$peer_total" $((peer_delivered - peer_wrong))) per right one)"
  echo "whole path with the port loop (not the card): ours $(per "$whole" 1) Ir per packet read (port loop $(per "$port_ir" 1), $(awk -v p="$port_ir" -v a="$accesses" 'BEGIN {printf "%.1f", p / a}') per port access), $accesses port accesses per packet read"
  echo "i486 clocks per packet read (cache hits): ours $(per "$whole_clocks" 1) (port loop $(per "$port_clocks" 1), the port accesses apart), zvbi $(per "$peer_clocks" 1)"
  echo "$peer_486" | grep '^later' | sed 's/^/zvbi: /' || true
  echo "486 time at 850 packets/s: ours $(share "$whole_clocks" 33 "$accesses") at 33 MHz, $(share "$whole_clocks" 66 "$accesses") at 66 MHz ($accesses port accesses of 1 us each); zvbi's demultiplexer alone $(share "$peer_clocks" 33 0), $(share "$peer_clocks" 66 0)"
  line[$name]="shipped code, $(label_of "$name"): per packet read ours $(per "$own" 1) Ir, zvbi $(per "$peer_ir" 1) Ir, ours/zvbi $(ratio "$own" "$peer_ir"); whole path $(per "$whole" 1) Ir with $accesses port accesses; i486 ours $(per "$whole_clocks" 1) clocks, zvbi $(per "$peer_clocks" 1); 486 at 850/s ours $(share "$whole_clocks" 33 "$accesses") (33 MHz), zvbi $(share "$peer_clocks" 33 0)"
done
for k in "${streams[@]}"; do echo "${line[$k]}"; done

echo "== registration streams on the shipped code: clean, $records records each, 120 packets per call, one family registered"
registrations=(consecutive four-apart eight-apart sixteen-apart full)
declare -A reg_own reg_whole reg_clocks
for name in "${registrations[@]}"; do
  flags=(--stream=clean --per-call=120 "--registration=$name")
  ours="$(valgrind --tool=callgrind --callgrind-out-file="$dir/callgrind.m32.reg" --collect-atstart=no \
    --toggle-collect=ReceiveInfo --toggle-collect=DataAcquisition \
    --toggle-collect='PortIn(unsigned short)' --toggle-collect='PortOut(unsigned short, unsigned char)' \
    "${clock_counts[@]}" "$m32/packets_bench" --card="$records" "${flags[@]}" 2>/dev/null)"
  read="$(echo "$ours" | grep '^read' | field read)"
  ours_486="$(scripts/i486-clocks.py "$dir/callgrind.m32.reg" --per "$read" --group "port=$port_loop" \
    --port-call '<_Z(6PortInt|7PortOutth)>')"
  whole="$(echo "$ours_486" | awk '/^Ir/ {print $2}')"; whole_clocks="$(echo "$ours_486" | awk '/^Ir/ {print $4}')"
  port_ir="$(echo "$ours_486" | awk '/^port:/ {print $3}')"
  own="$(awk -v w="$whole" -v p="$port_ir" 'BEGIN {print w - p}')"
  # RegisterInfo alone: the registrations of the stream, nothing else.
  regs="$(count "$dir/callgrind.m32.register" RegisterInfo -- "$m32/packets_bench" --registrations-only "--registration=$name")"
  calls="$(echo "$regs" | field registrations)"
  # The same registrations twice over: the second round adds nothing.
  twice="$(count "$dir/callgrind.m32.register" RegisterInfo -- "$m32/packets_bench" --registrations-twice "--registration=$name")"
  again="$(awk -v t="$(echo "$twice" | field Ir)" -v o="$(echo "$regs" | field Ir)" -v n="$calls" 'BEGIN {printf "%.0f", (t - o) / n}')"
  reg_own[$name]="$own"; reg_whole[$name]="$whole"; reg_clocks[$name]="$whole_clocks"
  echo "-- $name: $(echo "$regs" | grep '^registrations' | sed 's/ filter/ registered, FilterTable/; s/ items/, ItemTable/'), delivered $(echo "$ours" | grep '^delivered' | field delivered) of $read"
  echo "per packet read: ours $(per "$own" 1) Ir (drain without its port loop, selection, DataAcquisition), whole path $(per "$whole" 1) Ir, i486 clocks $(per "$whole_clocks" 1); RegisterInfo $(per "$(echo "$regs" | field Ir)" "$calls") Ir per call, $again once more (adding nothing)"
done
for name in "${registrations[@]}"; do
  echo "registration stream $name against consecutive, per packet read: Ir $(ratio "${reg_own[$name]}" "${reg_own[consecutive]}"), whole path $(ratio "${reg_whole[$name]}" "${reg_whole[consecutive]}"), i486 clocks $(ratio "${reg_clocks[$name]}" "${reg_clocks[consecutive]}")"
done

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
