#!/usr/bin/env bash
# VxlCap.exe's refusals, each with its exit code and one line on stderr.
set -euo pipefail
bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
. "$root/tests/win/support/wine_case.sh"
fail=0

expect() { # name, exit code, stderr pattern, VxlCap arguments...
  local name="$1" code="$2" pattern="$3" rc=0 line
  shift 3
  (cd "$bin" && "$root/scripts/wine-run.sh" VxlCap.exe "$@") > "$work/out" 2> "$work/err" || rc=$?
  line="$(own_lines "$work/err" | head -n1)"
  if [ "$rc" != "$code" ] || ! grep -q -- "$pattern" <<<"$line"; then
    echo "FAILED: $name: exit $rc (expected $code), stderr: $line"; fail=1
  else
    echo "ok: $name: exit $rc: $line"
  fi
}

write_ini 736 10 1
expect "unknown option" 2 '^usage: VxlCap ' --bogus
expect "two files" 2 '^usage: VxlCap ' a.vxc b.vxc
expect "--seconds without a number" 2 '^usage: VxlCap ' --seconds x
expect "--poll above half a second" 2 '^usage: VxlCap ' --poll 2000
expect "--station longer than its field" 2 '^usage: VxlCap ' --station "$(printf 'x%.0s' $(seq 65))"
VXL_DRIVER_LOG="$work/create.driver.log" \
  expect "a file it cannot create" 5 '^error: cannot create Z:/nonexistent/dir/a.vxc ' --seconds 1 Z:/nonexistent/dir/a.vxc
# The card was up when the file failed: it is left idle, interrupts off.
if grep -q '^unload .* interrupt_operation=0 interrupt_requests=0' "$work/create.driver.log"; then
  echo "ok: the card left idle after exit 5"
else
  echo "FAILED: the card after exit 5: $(grep '^unload' "$work/create.driver.log")"; fail=1
fi
VXL_CARD_CONFIG="$root/tests/win/examples/no_card.conf" \
  expect "no card" 7 '^error: no receiver card answered at port 2E0$' --seconds 1 "Z:$work/a.vxc"
write_ini 768 10 1
expect "port 768" 6 '^error: bad configuration: base port 768 is neither 480 (1E0) nor 736 (2E0)$' --seconds 1 "Z:$work/a.vxc"
write_ini 736 9 1
expect "line 9" 6 '^error: bad configuration: interrupt line 9 is none of 5, 7, 10, 11, 12, 15$' --seconds 1 "Z:$work/a.vxc"
write_ini 736 10 264
expect "magazine 264" 6 '^error: bad configuration: magazine 8 is above 7$' --seconds 1 "Z:$work/a.vxc"
exit $fail
