#!/usr/bin/env bash
# Builds the receiver core for Linux i386 with the code generation of the
# shipped DLL: 32-bit, the shipped -march/-mtune, -O3 (CMake's Release) and
# the library's own flags, evaluated from cmake/Vxl.cmake as the build has them;
# and, linked into the same programs, the DLL's own memcpy/memset/memmove/
# memcmp (platform/win32/runtime.cpp) in place of glibc's SSE2 ones, as
# the shipped DLL has no C runtime. What it builds, in
# build/shipped-core/:
#   packets_digest  the digest test (tests/bench/packets_digest.cpp)
#   decode_check    the packet decoding against the C++ one of the other builds
#   crc_check       the check value against the broadcast encoder's long division
#   packets_bench   the counting passes of the benchmark, without timings
#   zvbi_bench      the peer, against Debian's i386 libzvbi (libzvbi-dev:i386,
#                   as Debian compiled it) - only with --zvbi
# Installs g++-multilib (and with --zvbi libzvbi-dev:i386) when missing.
#
#   scripts/build-shipped-core.sh [--zvbi]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
zvbi=0
[ "${1:-}" = --zvbi ] && zvbi=1
out=build/shipped-core

need=(g++-multilib)
[ "$zvbi" = 1 ] && need+=(libzvbi-dev:i386)
scripts/setup-deps.sh "${need[@]}"

# The flags as the build defines them in cmake/Vxl.cmake, for GCC: the file
# evaluated by cmake in script mode (its directories made in a scratch one).
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cat > "$scratch/flags.cmake" <<CMAKE
set(PROJECT_SOURCE_DIR "$PWD")
set(CMAKE_BINARY_DIR "$scratch")
set(CMAKE_CXX_COMPILER_ID GNU)
include("$PWD/cmake/Vxl.cmake")
list(JOIN VXL_SHIPPED_ARCH_FLAGS " " arch)
list(JOIN VXL_LIBRARY_FLAGS " " library)
message("arch=\${arch}")
message("library=\${library}")
CMAKE
flags="$(cmake -P "$scratch/flags.cmake" 2>&1)"
arch="$(echo "$flags" | sed -n 's/^arch=//p')"
library="$(echo "$flags" | sed -n 's/^library=//p')"
[ -n "$arch" ] && [ -n "$library" ] || { echo "build-shipped-core.sh: no VXL_SHIPPED_ARCH_FLAGS or VXL_LIBRARY_FLAGS from cmake/Vxl.cmake" >&2; exit 1; }

# Position-dependent code, as in the DLL (a PE image is relocated, it has no
# GOT); -g only names the lines for callgrind and changes no instruction.
shipped=(-m32 $arch -O3 -DNDEBUG -g -fno-pic -std=c++20 $library -I.)
# The runtime as cmake/Shipped.cmake compiles it.
runtime=(-m32 $arch -O3 -g -fno-pic -std=c++20 -ffreestanding -fno-tree-loop-distribute-patterns -fno-exceptions -fno-rtti
         -fno-asynchronous-unwind-tables)
tools=(-m32 -O2 -fno-pic -std=c++20 -I.)
echo "shipped code: g++ ${shipped[*]}"

rm -rf "$out"
mkdir -p "$out/lib" "$out/sim"
jobs="$(nproc)"
[ "$jobs" -gt 4 ] && jobs=4
# compile DIR FLAGS... -- SOURCES...
compile() {
  local dir="$1"; shift
  local flags=()
  while [ "$1" != "--" ]; do flags+=("$1"); shift; done
  shift
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c 'g++ "$@" -c "{}" -o "'"$dir"'/$(echo "{}" | tr / _).o"' g++ "${flags[@]}"
}
compile "$out/lib" "${shipped[@]}" -- receiver/*/*.cpp platform/host/*.cpp
compile "$out/lib" "${runtime[@]}" -- platform/win32/runtime.cpp
compile "$out/sim" "${tools[@]}" -- sim/virtual_card.cpp sim/broadcast/encoder.cpp sim/broadcast/transmitter.cpp

g++ "${tools[@]}" -no-pie tests/bench/packets_digest.cpp "$out"/lib/*.o "$out"/sim/*.o -o "$out/packets_digest"
g++ "${tools[@]}" -no-pie tests/packets/decode_check.cpp "$out"/lib/*.o "$out"/sim/*.o -o "$out/decode_check"
g++ "${tools[@]}" -no-pie tests/packets/crc_check.cpp "$out"/lib/*.o "$out"/sim/*.o -o "$out/crc_check"
g++ "${tools[@]}" -no-pie -DVXL_BENCH_NO_TIMINGS tests/bench/packets_bench.cpp "$out"/lib/*.o "$out"/sim/*.o \
  -o "$out/packets_bench"
if [ "$zvbi" = 1 ]; then
  g++ "${tools[@]}" -no-pie tests/bench/zvbi_bench.cpp "$out"/sim/*.o -L/usr/lib/i386-linux-gnu -lzvbi -o "$out/zvbi_bench"
fi
