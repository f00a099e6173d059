#!/usr/bin/env bash
# receiver/, platform/ and setup/ cannot include sim/ or tests/: compiled
# with the include directories of a shipped target (given as -I options
# after the compiler), a header of the receiver is found and one of the
# virtual card or the tests is not; and no source of the three reaches
# out of its directory with a relative "../" include; and sim/ includes
# nothing of capture/.
#
# usage: include_scope.sh COMPILER -IDIR...
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
compiler="$1"
shift
fail=0
for case in "0 ok receiver and platform headers" "1 refused sim/station.h" "2 refused tests/support/fault_cards.h"; do
  read -r number expected what <<<"$case"
  rc=0
  out="$(cd "$here" && "$compiler" -std=c++20 -fsyntax-only -DPROBE="$number" "$@" include_scope_probe.cpp 2>&1)" || rc=$?
  if [ "$expected" = ok ] && [ "$rc" != 0 ]; then
    echo "FAILED: $what: not found: $(head -n 3 <<<"$out")"; fail=1
  elif [ "$expected" = refused ] && [ "$rc" = 0 ]; then
    echo "FAILED: $what: shipped code can include it"; fail=1
  elif [ "$expected" = refused ] && ! grep -q 'No such file or directory' <<<"$out"; then
    echo "FAILED: $what: refused for another reason: $(head -n 3 <<<"$out")"; fail=1
  else
    echo "ok: $what: $expected"
  fi
done
if grep -rnE '^\s*#\s*include\s*"(\.\./|[^"]*/\.\./)' "$root/receiver" "$root/platform" "$root/setup"; then
  echo "FAILED: shipped code includes by a relative path out of its directory"; fail=1
else
  echo "ok: no relative include out of receiver/, platform/, setup/"
fi
# The virtual card stands below the capture program: both read capture
# files through format/, and nothing of sim/ includes capture/.
if grep -rnE '^\s*#\s*include\s*[<"]capture/' "$root/sim"; then
  echo "FAILED: the virtual card includes the capture program"; fail=1
else
  echo "ok: nothing of sim/ includes capture/"
fi
exit $fail
