#!/usr/bin/env bash
# vxlrcv.h with the compilers of the card's era and today's: C89, C99,
# C++98 and C++20, each for both builds, with MinGW, an MSVC-ABI compiler
# (clang for i386-pc-windows-msvc) and the host's gcc; every warning is an
# error. The compile-time checks of the header must refuse a false layout in
# every mode.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
include="$here/../../include"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here/header_use.c" "$work/use.c"
cp "$here/header_use.c" "$work/use.cpp"
printf '#include "vxlrcv.h"\nVXL_CHECK(false_layout, sizeof(InfoRecord) == 56);\n' > "$work/false.c"
cp "$work/false.c" "$work/false.cpp"

warn=(-Wall -Wextra -pedantic -Werror)
msvc=(--target=i386-pc-windows-msvc -ffreestanding -nostdlibinc)
compilers=("mingw:i686-w64-mingw32-gcc:i686-w64-mingw32-g++:" "msvc-abi:clang:clang++:${msvc[*]}" "host:gcc:g++:")
fail=0
runs=0
for entry in "${compilers[@]}"; do
  IFS=: read -r name cc cxx extra <<<"$entry"
  read -r -a extra <<<"$extra"
  for std in c89 c99 c++98 c++20; do
    case "$std" in c*+*) compiler="$cxx" ext=cpp ;; *) compiler="$cc" ext=c ;; esac
    for build in "" -DVXLRCV_SETUP_BUILD; do
      runs=$((runs + 1))
      if ! "$compiler" "${extra[@]}" -std="$std" "${warn[@]}" $build -I"$include" -c "$work/use.$ext" \
           -o "$work/use.o" 2> "$work/log"; then
        echo "FAILED: $name $std $build:"; cat "$work/log"; fail=1
      fi
    done
    if "$compiler" "${extra[@]}" -std="$std" -I"$include" -c "$work/false.$ext" -o "$work/false.o" 2>/dev/null; then
      echo "FAILED: $name $std accepts a false layout check"; fail=1
    fi
  done
done
[ $fail = 0 ] && echo "ok: vxlrcv.h compiles without warnings in $runs modes and refuses a false layout in each"
exit $fail
