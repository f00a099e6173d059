#!/usr/bin/env bash
# vxlcap-info on corrupt and cut capture files: one clear line on stderr
# and exit code 1, never a crash; a torn last record is reported and
# ignored; bad arguments give the usage and exit code 2.
set -euo pipefail
tool="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0

# The 64-byte header of version 1 (port 736, line 10, magazine 1, channel 40).
header() {
  printf 'VXLCAP\x1a\x00\x01\x00\x40\x00\x31\x00\xe0\x02\x0a\x00\x00\x00\x01\x00\x00\x00\x03\x00\x00\x00\x28\x00\x00\x00'
  head -c 32 /dev/zero # kind, flags, start, reserved
}
# One record: offset $1 (a byte), then the marker and 40 bytes.
record() { printf "\\x$1"; head -c 7 /dev/zero; printf '\xdf'; head -c 40 /dev/zero | tr '\0' '\125'; }

expect_error() { # name, expected stderr line, file
  local rc=0 err
  err="$("$tool" "$3" 2>&1 >/dev/null)" || rc=$?
  if [ "$rc" != 1 ] || [ "$err" != "vxlcap-info: $3: $2" ]; then
    echo "FAILED: $1: exit $rc, stderr: $err"; fail=1
  else
    echo "ok: $1: $err"
  fi
}

: > "$work/empty.vxc"
expect_error "empty file" "truncated header: 0 of 64 bytes" "$work/empty.vxc"
header > "$work/header"
head -c 40 "$work/header" > "$work/short.vxc"
expect_error "cut in the header" "truncated header: 40 of 64 bytes" "$work/short.vxc"
printf 'DF 02 49 15\n' > "$work/text.vxc"
expect_error "hex text" "not a capture file (wrong magic)" "$work/text.vxc"
{ head -c 8 "$work/header"; printf '\x07\x00'; tail -c +11 "$work/header"; } > "$work/v7.vxc"
expect_error "version 7" "capture format version 7 is not supported (this reader knows 1)" "$work/v7.vxc"
# Version 1.1 (minor 1 at byte 48) needs a header of at least 256 bytes.
{ head -c 48 "$work/header"; printf '\x01\x00'; tail -c +51 "$work/header"; } > "$work/v11short.vxc"
expect_error "1.1 with a 64-byte header" \
  "bad header: header size 64, record size 49 (version 1.1 has at least 256 and 49)" "$work/v11short.vxc"
head -c 4096 /dev/urandom > "$work/noise.vxc"
expect_error "random bytes" "not a capture file (wrong magic)" "$work/noise.vxc"
expect_error "missing file" "cannot read $work/none.vxc" "$work/none.vxc"

# Two records and 20 bytes of a third: the two are counted, the rest reported.
record 20 > "$work/third"
{ cat "$work/header"; record 00; record 10; head -c 20 "$work/third"; } > "$work/torn.vxc"
out="$("$tool" "$work/torn.vxc")"
if grep -q '^packets 2 ' <<<"$out" && grep -q '^torn last record: 20 bytes ignored$' <<<"$out"; then
  echo "ok: torn last record"
else
  echo "FAILED: torn last record:"; echo "$out"; fail=1
fi

# A wrong magic is refused from the header alone: a pipe that delivers the
# header's 64 bytes and never ends would hold up a reader that reads on.
mkfifo "$work/pipe.vxc"
( printf 'NOTACAPT%056d' 0; exec sleep 60 ) > "$work/pipe.vxc" 2>/dev/null &
writer=$!
rc=0
err="$(timeout 20 "$tool" "$work/pipe.vxc" 2>&1 >/dev/null)" || rc=$?
kill "$writer" 2>/dev/null || true
if [ "$rc" = 1 ] && [ "$err" = "vxlcap-info: $work/pipe.vxc: not a capture file (wrong magic)" ]; then
  echo "ok: wrong magic, the rest never read"
else
  echo "FAILED: wrong magic on a pipe: exit $rc, stderr: $err"; fail=1
fi

rc=0
"$tool" --bogus 2>/dev/null || rc=$?
[ "$rc" = 2 ] && echo "ok: usage" || { echo "FAILED: bad option: exit $rc"; fail=1; }

# --help: exit 0, the usage on standard output, and the items' notation.
rc=0
out="$("$tool" --help)" || rc=$?
if [ "$rc" = 0 ] && grep -q '^usage: vxlcap-info FILE$' <<<"$out" &&
   grep -qF 'N in hexadecimal, as vxlrcv6.ini writes it: decimal 33, class 2 is 21,2' <<<"$out"; then
  echo "ok: --help tells the items' notation"
else
  echo "FAILED: --help: exit $rc: $out"; fail=1
fi
# A decimal item is refused only when it is no item at all; a number
# that is not hexadecimal is.
rc=0
err="$("$tool" --records --register 3G,2 "$work/torn.vxc" 2>&1 >/dev/null)" || rc=$?
[ "$rc" = 2 ] && [ "$err" = "vxlcap-info: bad item 3G,2 (number in hexadecimal, comma, class: 12,2)" ] &&
  echo "ok: a number that is not hexadecimal refused" || { echo "FAILED: --register 3G,2: exit $rc: $err"; fail=1; }

# A rate of 0 or below would stack every packet on one instant.
printf 'DF %.0s' $(seq 41) > "$work/one.txt"
echo >> "$work/one.txt"
for rate in 0 -5 nan; do
  rc=0
  err="$("$tool" --from-hex "$work/one.txt" "$work/one.vxc" --rate "$rate" 2>&1)" || rc=$?
  if [ "$rc" = 2 ] && grep -q 'the rate must be above 0 packets a second' <<<"$err"; then
    echo "ok: --rate $rate refused"
  else
    echo "FAILED: --rate $rate: exit $rc: $err"; fail=1
  fi
done
exit $fail
