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
# clauses that name it (scripts/kit-changelog.py). The kit README's lists of
# bin/ (@BIN_FILES@ and the like in kit/README.md) are filled in from the
# shipped list, so that they cannot fall behind it.
#
#   VXL_KIT_DIR=DIR  the kit's zip and staging directory go into DIR instead
#                    of build/ (the test steps each make their own, at once)
#   VXL_BUILT=1      the builds are done already (a ctest fixture made them):
#                    no package installation, no build
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
out_dir="${VXL_KIT_DIR:-$root/build}"

if [ "${VXL_BUILT:-0}" != 1 ]; then
  scripts/setup-deps.sh
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 -j "$(nproc)" >/dev/null
  scripts/capture-release.sh
fi

# The project's one version number (configuring checks the header's macros
# against it).
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build/win32/CMakeCache.txt")"
[ -n "$version" ] || { echo "package.sh: no project version in build/win32/CMakeCache.txt" >&2; exit 1; }
name="vxlrcv-kit-$version"
bin="$root/build/win32/bin"
lib="$root/build/win32/lib"
stage="$out_dir/kit/$name"
rm -rf "$out_dir/kit" "$out_dir"/vxlrcv-kit*.zip
mkdir -p "$stage"/{bin,include,lib,def,examples,docs/screenshots,wine/cards,tools}

need() { [ -e "$1" ] || { echo "package.sh: $1 is missing" >&2; exit 1; }; }
# What ships, as cmake/Shipped.cmake lists it, in bin/: what goes onto a PC.
need "$root/build/win32/shipped.txt"
mapfile -t shipped < "$root/build/win32/shipped.txt"
[ ${#shipped[@]} -gt 0 ] || { echo "package.sh: build/win32/shipped.txt names nothing" >&2; exit 1; }
for f in "${shipped[@]}"; do
  need "$f"
  # The network build (bin/net/VxlRcv.dll) keeps its folder: its name is
  # the card build's.
  case "$f" in
    */bin/net/*) mkdir -p "$stage/bin/net"; cp "$f" "$stage/bin/net/" ;;
    *) cp "$f" "$stage/bin/" ;;
  esac
done
# The stand-in driver goes with the Wine bench, never beside the programs: on
# Windows 9x a vxlrcv.vxd in a program's directory hides the card's driver.
need "$bin/vxlrcv.vxd"
cp "$bin/vxlrcv.vxd" "$stage/wine/"
cp include/vxlrcv.h include/vxlquote.h include/vxlrcv.pas include/vxlrcv.bas "$stage/include/"
cp "$lib/libvxlrcv.a" "$lib/VxlRcv.lib" "$stage/lib/"
cp "$lib/vxlrcv-stdcall.def" receiver/dll/vxlrcv.def receiver/dll/tavcon6.def receiver/net/vxlrcv_net.def "$stage/def/"
cp examples/RcvMinimal.c examples/RcvBind.c examples/rcv_example.cpp examples/rcv_board.cpp \
  examples/driver_reason.h examples/rcv_common.h examples/Makefile examples/Makefile.msc \
  platform/win32/msvcrt_start.c "$stage/examples/"
# MSVC-ABI builds without Visual C++: clang's makefile, its stand-in
# declarations and start-up, the system functions' export lists.
cp examples/Makefile.clang "$stage/examples/"
mkdir -p "$stage/examples/terminal"
cp examples/terminal/market.h examples/terminal/market.cpp "$stage/examples/terminal/"
mkdir -p "$stage/examples/nosdk"
cp examples/nosdk/*.h examples/nosdk/crt0.c "$stage/examples/nosdk/"
cp kit/def/*.def "$stage/def/"
# The capture tools: vxlcap-info.exe is in bin/ (shipped); its source, and
# the Linux vxlcap-info as a release build (the C++ runtime linked in, the
# C library the system's).
mkdir -p "$stage/tools/src/format" "$stage/tools/src/receiver/packets"
cp capture/vxlcap_info_win.cpp "$stage/tools/src/"
cp format/capture_format.h "$stage/tools/src/format/"
cp receiver/packets/packet_marker.h "$stage/tools/src/receiver/packets/"
need build/capture-release/bin/vxlcap-info
strip -o "$stage/tools/vxlcap-info" build/capture-release/bin/vxlcap-info

for doc in application-guide broadcast capture-format configuration day-files lan setup-program virtual-card; do
  need "docs/$doc.md"
  awk '/^<!-- developer -->$/ {skip = 1; next} /^<!-- \/developer -->$/ {skip = 0; next} !skip' \
    "docs/$doc.md" > "$stage/docs/$doc.md"
done
cp docs/screenshots/*.png "$stage/docs/screenshots/"

# The README's lists of what is in bin/, from the shipped list itself, so
# that they cannot fall behind it: every file (the install step), those that
# import MSVCRT.DLL (from their import tables) and those without a runtime.
words() { # NAME... -> `a`, `b` and `c`
  local n=$# i=0 out= w
  for w; do
    i=$((i + 1))
    if [ $i = 1 ]; then out="\`$w\`"; elif [ $i = "$n" ]; then out+=" and \`$w\`"; else out+=", \`$w\`"; fi
  done
  printf '%s' "$out"
}
need "$root/build/win32/no-runtime.txt"
files=() msvcrt=()
for f in "${shipped[@]}"; do
  # bin/net/ (the network build for terminal PCs) is no part of the card PC's
  # install step: the README tells it apart.
  [ "$(dirname "$f")" = "$bin" ] && files+=("$(basename "$f")")
  imports="$(i686-w64-mingw32-objdump -p "$f")"
  if grep -qix $'\tDLL Name: msvcrt.dll' <<<"$imports"; then msvcrt+=("$(basename "$f")"); fi
done
mapfile -t no_runtime < "$root/build/win32/no-runtime.txt"
BIN_FILES="$(words "${files[@]}")" BIN_MSVCRT="$(words "${msvcrt[@]}")" BIN_NO_RUNTIME="$(words "${no_runtime[@]}")" \
  python3 - kit/README.md "$stage/README.md" <<'PY'
import os, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
for key in ("BIN_FILES", "BIN_MSVCRT", "BIN_NO_RUNTIME"):
    if "@" + key + "@" not in text:
        sys.exit(f"package.sh: kit/README.md has no @{key}@")
    text = text.replace("@" + key + "@", os.environ[key])
left = re.findall(r"@[A-Z_]+@", text)
if left:
    sys.exit(f"package.sh: kit/README.md: nothing fills {', '.join(left)}")
open(sys.argv[2], "w", encoding="utf-8").write(text)
PY
cp kit/LICENSE.txt "$stage/"
# The change log without what speaks of the source tree.
python3 scripts/kit-changelog.py CHANGELOG.md > "$stage/CHANGELOG.md"
cp kit/wine/run.sh "$stage/wine/"
cp scripts/xvfb.sh "$stage/wine/xvfb.sh"
cp scripts/wine-prefix.sh "$stage/wine/make-prefix.sh"
cp scripts/wine-env.sh "$stage/wine/wine-env.sh"
cp kit/wine/cards/*.conf "$stage/wine/cards/"
# The configuration file as the setup program writes it: GBK, CRLF.
scripts/vxlrcv6-ini.sh --demo > "$stage/wine/vxlrcv6.ini"

out="$out_dir/$name.zip"
(cd "$out_dir/kit" && zip -qr "$out" "$name")
unzip -Z1 "$out" | grep -v '/$' | sed 's/^/  /'
echo "kit: $out"
