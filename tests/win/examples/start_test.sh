#!/usr/bin/env bash
# The start-up of the programs that use MSVCRT.DLL, under Wine: start_test.exe
# (start_test.cpp) with two arguments, one of them with a space.
set -euo pipefail
program="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
. "$root/tests/win/support/wine_case.sh"
rc=0
"$root/scripts/wine-run.sh" "$program" one "two words" > "$work/out.crlf" 2> "$work/err" || rc=$?
tr -d '\r' < "$work/out.crlf" > "$work/out" # the C library's text mode writes CRLF
expected=$'constructed 1\nargv[1]=one\nargv[2]=two words\ngoodbye\ndestroyed'
if [ "$rc" != 42 ] || [ "$(cat "$work/out")" != "$expected" ]; then
  echo "FAILED: exit code $rc (expected 42), output:"; cat "$work/out"; cat "$work/err"; exit 1
fi
echo "ok: static object, arguments, atexit order, flush at exit, exit code 42"
