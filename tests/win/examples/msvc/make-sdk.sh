#!/usr/bin/env bash
# Makes the stand-ins for what Microsoft C brings along, in directory $1:
# libcmt.lib (the kit's start-up code and the msvcrt.dll imports),
# oldnames.lib (empty), kernel32.lib and user32.lib, from the kit's own
# examples/nosdk/crt0.c and def/*.def (the functions the examples call).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$here/../../../.."
out="$1"
mkdir -p "$out"
cp "$root/examples/nosdk/crt0.c" "$out/"
printf 'int vxl_oldnames_stand_in;\n' > "$out/oldnames.c"
(cd "$out" && "$here/cl.sh" /nologo /GS- /c crt0.c oldnames.c >/dev/null)
for dll in msvcrt kernel32 user32; do
  llvm-dlltool -m i386 -k -d "$root/kit/def/$dll.def" -l "$out/$dll.lib"
done
(cd "$out" && llvm-lib /out:libcmt.lib crt0.obj msvcrt.lib && llvm-lib /out:oldnames.lib oldnames.obj)
