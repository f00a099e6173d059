#!/usr/bin/env bash
# Builds the developer kit, build/vxlrcv-kit-VERSION.zip, a directory
# vxlrcv-kit-VERSION that stands alone: the DLLs, the setup program and
# the examples as built here; the header, both import
# libraries and the export tables; the stand-in driver in wine/; the examples' sources with their build
# files; the Wine scripts and virtual-card configurations; the customer
# documentation with its screenshots; README, licence and change log.
#
# The kit's own files live in kit/. The documentation comes from docs/,
# without the parts between <!-- developer --> and <!-- /developer -->,
# which name the source tree; the change log likewise, and without the
# clauses that name it (scripts/kit-changelog.py).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"

scripts/setup-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)" >/dev/null

# The project's one version number (configuring checks the header's macros
# against it).
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build/win32/CMakeCache.txt")"
[ -n "$version" ] || { echo "package.sh: no project version in build/win32/CMakeCache.txt" >&2; exit 1; }
name="vxlrcv-kit-$version"
bin="$root/build/win32/bin"
lib="$root/build/win32/lib"
stage="$root/build/kit/$name"
rm -rf "$root/build/kit" "$root"/build/vxlrcv-kit*.zip
mkdir -p "$stage"/{bin,include,lib,def,examples,docs/screenshots,wine/cards,tools}

need() { [ -e "$1" ] || { echo "package.sh: $1 is missing" >&2; exit 1; }; }
# What ships, as cmake/Shipped.cmake lists it, in bin/: what goes onto a PC.
need "$root/build/win32/shipped.txt"
mapfile -t shipped < "$root/build/win32/shipped.txt"
[ ${#shipped[@]} -gt 0 ] || { echo "package.sh: build/win32/shipped.txt names nothing" >&2; exit 1; }
for f in "${shipped[@]}"; do
  need "$f"
  cp "$f" "$stage/bin/"
done
# The stand-in driver goes with the Wine bench, never beside the programs: on
# Windows 9x a vxlrcv.vxd in a program's directory hides the card's driver.
need "$bin/vxlrcv.vxd"
cp "$bin/vxlrcv.vxd" "$stage/wine/"
cp include/vxlrcv.h include/vxlquote.h include/vxlrcv.pas include/vxlrcv.bas "$stage/include/"
cp "$lib/libvxlrcv.a" "$lib/VxlRcv.lib" "$stage/lib/"
cp "$lib/vxlrcv-stdcall.def" receiver/frame/vxlrcv.def receiver/frame/tavcon6.def "$stage/def/"
cp examples/RcvMinimal.c examples/RcvBind.c examples/rcv_example.cpp examples/rcv_board.cpp \
  examples/Makefile examples/Makefile.msc \
  platform/win32/msvcrt_start.c "$stage/examples/"
# MSVC-ABI builds without Visual C++: clang's makefile, its stand-in
# declarations and start-up, the system functions' export lists.
cp examples/Makefile.clang "$stage/examples/"
mkdir -p "$stage/examples/nosdk"
cp examples/nosdk/*.h examples/nosdk/crt0.c "$stage/examples/nosdk/"
cp kit/def/*.def "$stage/def/"
# The capture tools: vxlcap-info.exe is in bin/ (shipped); its source, and
# the Linux vxlcap-info as a release build (the C++ runtime linked in, the
# C library the system's).
mkdir -p "$stage/tools/src/format"
cp capture/vxlcap_info_win.cpp "$stage/tools/src/"
cp format/capture_format.h "$stage/tools/src/format/"
cmake -S . -B build/capture-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVXL_SANITIZE=OFF \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc "-DCMAKE_EXE_LINKER_FLAGS=-static-libstdc++ -static-libgcc" >/dev/null
cmake --build build/capture-release --target vxlcap-info -j "$(nproc)" >/dev/null
strip -o "$stage/tools/vxlcap-info" build/capture-release/bin/vxlcap-info

for doc in application-guide broadcast capture-format configuration day-files setup-program virtual-card; do
  need "docs/$doc.md"
  awk '/^<!-- developer -->$/ {skip = 1; next} /^<!-- \/developer -->$/ {skip = 0; next} !skip' \
    "docs/$doc.md" > "$stage/docs/$doc.md"
done
cp docs/screenshots/*.png "$stage/docs/screenshots/"

cp kit/README.md kit/LICENSE.txt "$stage/"
# The change log without what speaks of the source tree.
python3 scripts/kit-changelog.py CHANGELOG.md > "$stage/CHANGELOG.md"
cp kit/wine/run.sh "$stage/wine/"
cp scripts/xvfb.sh "$stage/wine/xvfb.sh"
cp scripts/wine-prefix.sh "$stage/wine/make-prefix.sh"
cp kit/wine/cards/*.conf "$stage/wine/cards/"
# The configuration file as the setup program writes it: GBK, CRLF.
scripts/vxlrcv6-ini.sh --demo > "$stage/wine/vxlrcv6.ini"

out="$root/build/$name.zip"
(cd "$root/build/kit" && zip -qr "$out" "$name")
unzip -Z1 "$out" | grep -v '/$' | sed 's/^/  /'
echo "kit: $out"
