#!/usr/bin/env bash
# Builds the kit for application developers, build/vxlrcv-kit-<version>.zip: the two
# DLLs, the setup program, the stand-in driver, the example application, the
# header, the import library, the export tables and the documentation.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"

scripts/setup-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)" >/dev/null

bin="$root/build/win32/bin"
lib="$root/build/win32/lib"
stage="$root/build/kit/vxlrcv-kit"
rm -rf "$root/build/kit"
mkdir -p "$stage"/{bin,include,lib,def,examples,docs}

for f in VxlRcv.dll Tavcon6.dll Tavcon.exe vxlrcv.vxd RcvExample.exe RcvMinimal.exe VxlCap.exe; do
  if [ ! -e "$bin/$f" ]; then echo "package.sh: $f was not built" >&2; exit 1; fi
  cp "$bin/$f" "$stage/bin/"
done
cp include/vxlrcv.h "$stage/include/"
cp "$lib/libvxlrcv.a" "$lib/vxlrcv-stdcall.def" "$stage/lib/"
mv "$stage/lib/vxlrcv-stdcall.def" "$stage/def/"
cp receiver/frame/vxlrcv.def receiver/frame/tavcon6.def "$stage/def/"
cp examples/rcv_example.cpp examples/minimal.cpp "$stage/examples/"
cp docs/*.md "$stage/docs/"
cp README.md "$stage/"

# The kit is self-contained: the example builds from it alone, and a
# program links against the import library.
check="$root/build/kit/check"
mkdir -p "$check"
i686-w64-mingw32-g++ -std=c++20 -O2 -fexec-charset=GBK -I"$stage" "$stage/examples/rcv_example.cpp" \
  -static -o "$check/RcvExample.exe"
i686-w64-mingw32-g++ -I"$stage/include" "$stage/examples/minimal.cpp" -L"$stage/lib" -lvxlrcv -static \
  -o "$check/linked.exe"
imports="$(i686-w64-mingw32-objdump -p "$check/linked.exe")"
grep -q 'DLL Name: VxlRcv.dll' <<<"$imports" ||
  { echo "package.sh: a program linked with libvxlrcv.a does not import VxlRcv.dll" >&2; exit 1; }

out="$root/build/vxlrcv-kit-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build/win32/CMakeCache.txt").zip"
rm -f "$out"
(cd "$root/build/kit" && zip -qr "$out" vxlrcv-kit)
unzip -l "$out" | sed -n '4,$p' | awk 'NF >= 4 && $4 ~ /\// {print "  " $4}' | grep -v '/$'
echo "kit: $out"
