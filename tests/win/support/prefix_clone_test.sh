#!/usr/bin/env bash
# A prefix cloned from its template shares Wine's images with it and owns
# everything Wine writes: the registry files, the ini files, the user
# directories are files of its own (one link), so that writing them leaves
# the template as it was; and the checker of the templates notices a write
# through a shared image. Runs on the build tree's templates
# ($VXL_WINE_TEMPLATES) and a clone of its own, removed afterwards.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
template="$VXL_WINE_TEMPLATES/win98"
clone="$VXL_WINE_TEMPLATES/../prefix-clone-test"
trap 'rm -rf "$clone" "$clone.lock" "$work"' EXIT
work="$(mktemp -d)"
fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fail=1; fi; }

rm -rf "$clone"
VXL_WINE_WIN98=1 "$root/scripts/wine-prefix.sh" "$clone"
links() { stat -c %h "$1"; }
inode() { stat -c %i "$1"; }
for image in drive_c/windows/system32/kernel32.dll drive_c/windows/system32/user32.dll drive_c/windows/notepad.exe; do
  check "$image is the template's" '[ "$(inode "$clone/$image")" = "$(inode "$template/$image")" ]'
done
# Every file that is not an image: the clone's own.
shared="$(cd "$clone" && find . -type f -links +1 ! -regextype posix-extended \
  ! -iregex '.*\.(dll|exe|drv|sys|ocx|acm|cpl|tlb|vxd|ax|ds|nls|com|mod|msstyles|icm)' | head -n 5)"
check "no file but an image is shared (${shared:-none})" '[ -z "$shared" ]'
for own in system.reg user.reg userdef.reg drive_c/windows/win.ini drive_c/windows/system.ini; do
  check "$own has one link" '[ "$(links "$clone/$own")" = 1 ]'
done
before="$(sha1sum < "$template/drive_c/windows/win.ini")"
printf '[vxl]\r\nwritten=1\r\n' >> "$clone/drive_c/windows/win.ini"
check "writing the clone's win.ini leaves the template's" '[ "$(sha1sum < "$template/drive_c/windows/win.ini")" = "$before" ]'
check "the template is unchanged" '"$root/scripts/wine-prefix.sh" --check > /dev/null'

# The checker itself, on a small template of its own: one image, its
# manifest as the template records it, then a byte written through a link.
mkdir -p "$work/templates/plain/drive_c/windows/system32" "$work/templates/win98"
printf 'MZ' > "$work/templates/plain/drive_c/windows/system32/fake.dll"
(cd "$work/templates/plain" && find . -type f -name '*.dll' -printf '%P %s %T@\n') > "$work/templates/plain/.vxl-manifest"
check "the checker passes an untouched template" 'VXL_WINE_TEMPLATES="$work/templates" "$root/scripts/wine-prefix.sh" --check > /dev/null'
ln "$work/templates/plain/drive_c/windows/system32/fake.dll" "$work/linked.dll"
printf 'x' >> "$work/linked.dll"
check "the checker names a write through a hard link" \
  '! VXL_WINE_TEMPLATES="$work/templates" "$root/scripts/wine-prefix.sh" --check > "$work/check.out" &&
   grep -q "^  drive_c/windows/system32/fake.dll$" "$work/check.out"'
exit $fail
