#!/usr/bin/env bash
# The version resource of every shipped binary, read back from the binary:
# file and product version equal the project's version (as CMakeLists.txt
# states it), the original file name is the binary's own name, and there is
# a file description.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
version="$(sed -n 's/^project(VxlRcv VERSION \([0-9]*\.[0-9]*\.[0-9]*\) .*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || { echo "FAILED: no version in CMakeLists.txt"; exit 1; }
IFS=. read -r major minor patch <<<"$version"
# The binaries: the arguments, or @FILE, the paths in FILE (shipped.txt).
binaries=()
for arg in "$@"; do
  if [ "${arg#@}" != "$arg" ]; then mapfile -t -O "${#binaries[@]}" binaries < "${arg#@}"; else binaries+=("$arg"); fi
done
[ ${#binaries[@]} -gt 0 ] || { echo "FAILED: no binaries"; exit 1; }
fail=0
for bin in "${binaries[@]}"; do
  name="$(basename "$bin")"
  rc="$(i686-w64-mingw32-windres -i "$bin" -O rc 2>/dev/null | tr -d '\r')"
  check() { # label, pattern
    if ! grep -qE -- "$2" <<<"$rc"; then echo "FAILED: $name: $1 (no line /$2/)"; fail=1; fi
  }
  check "file version" "^ FILEVERSION $major, $minor, $patch, 0$"
  check "product version" "^ PRODUCTVERSION $major, $minor, $patch, 0$"
  check "file version text" "VALUE \"FileVersion\", \"$version\"$"
  check "product version text" "VALUE \"ProductVersion\", \"$version\"$"
  check "original file name" "VALUE \"OriginalFilename\", \"$name\"$"
  check "file description" "VALUE \"FileDescription\", \"[^\"]+\"$"
  [ $fail = 1 ] || echo "ok: $name: version $version"
done
exit $fail
