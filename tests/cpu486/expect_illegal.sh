#!/usr/bin/env bash
# The 486 model's own check: the packet path built for the Pentium Pro
# passes on qemu's default CPU model and is stopped by an illegal
# instruction (SIGILL) on the 486 model. Either half failing means the
# 486 run proves nothing (qemu ignoring -cpu, or a program that fails for
# another reason).
#
#   expect_illegal.sh QEMU PROGRAM STREAMS
set -u
qemu="$1" program="$2" streams="$3"
ulimit -c 0 # qemu writes a core file for the signal otherwise

if ! "$qemu" "$program" "$streams"; then
  echo "FAIL: the Pentium Pro build fails on qemu's default CPU model too" >&2
  exit 1
fi
"$qemu" -cpu 486 "$program" "$streams"
status=$?
sigill=$((128 + 4))
if [ "$status" != "$sigill" ]; then
  echo "FAIL: on the 486 model the Pentium Pro build ended with status $status, not SIGILL ($sigill)" >&2
  exit 1
fi
echo "ok   the 486 model stopped the Pentium Pro build with SIGILL"
