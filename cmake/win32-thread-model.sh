#!/bin/sh
# Compiler and linker launcher for the binaries that ship: runs the
# win32-thread-model MinGW-w64 driver in place of the posix one that the
# rest of the build (GoogleTest, the test programs) uses. The posix model
# links winpthreads, which imports KERNEL32 functions that Windows 95/98
# lack; the win32 model needs only what Windows 95 has.
compiler="$1"
shift
case "$compiler" in
  *-posix) compiler="${compiler%-posix}-win32" ;;
  *) echo "win32-thread-model.sh: expected a *-posix compiler driver, got $compiler" >&2; exit 2 ;;
esac
exec "$compiler" "$@"
