#!/usr/bin/env bash
# `cl` for the kit's Makefile.msc: clang in Microsoft C mode, for 32-bit x86,
# with MinGW-w64's Windows headers in place of the Windows SDK's (they need
# _X86_ and a GNU C version to take clang for a compiler they know, and
# the C runtime's own printf rather than MinGW's).
# make exports CL, which cl (and clang-cl) would read as more arguments.
unset LINK CL
exec /usr/lib/llvm-14/bin/clang-cl --target=i386-pc-windows-msvc /clang:-fgnuc-version=4.2.1 -D_X86_ -D__USE_MINGW_ANSI_STDIO=0 \
  -imsvc /usr/share/mingw-w64/include "$@"
