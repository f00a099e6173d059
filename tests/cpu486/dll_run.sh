#!/usr/bin/env bash
# Runs the shipped DLL on the 486 model with the loader the shipped preset
# built (dll_run.cpp) and the bench streams beside it. Without them, a
# failure that says what to build.
#
#   dll_run.sh QEMU LOADER_DIR DLL
set -u
qemu="$1" dir="$2" dll="$3"
if [ ! -x "$dir/cpu486_dll_run" ] || [ ! -e "$dir/streams/items" ]; then
  echo "no 486 loader in $dir: build the shipped preset first (cmake --preset shipped && cmake --build --preset shipped)"
  exit 1
fi
ulimit -c 0 # no core file if the model stops it
exec "$qemu" -cpu 486 "$dir/cpu486_dll_run" "$dll" "$dir/streams"
