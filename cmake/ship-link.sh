#!/bin/sh
# Link launcher of the binaries that ship: links with the win32-thread-model
# driver (win32-thread-model.sh), keeps the linked file with its symbols in
# UNSTRIPPED_DIR, for developers and for the checks that name functions,
# and strips the file that ships.
# usage: ship-link.sh UNSTRIPPED_DIR STRIP COMPILER ARGS...
set -e
dir="$1"
strip="$2"
shift 2
out=""
previous=""
for arg in "$@"; do
  [ "$previous" = "-o" ] && out="$arg"
  previous="$arg"
done
[ -n "$out" ] || { echo "ship-link.sh: the link command names no output (-o)" >&2; exit 2; }
"$(dirname "$0")/win32-thread-model.sh" "$@"
# A binary in a folder of its own (bin/net/VxlRcv.dll, the network build)
# keeps its copy in a folder of that name: the file names are the same.
case "$(basename "$(dirname "$out")")" in
  net) dir="$dir/net" ;;
esac
mkdir -p "$dir"
cp "$out" "$dir/$(basename "$out")"
"$strip" --strip-all "$out"
