#!/usr/bin/env bash
# The trading room on one machine (scripts/lan-room.sh), as a test:
#   1. 20 terminals on the host build of the network library and 3
#      RcvExample.exe terminals under Wine with net/VxlRcv.dll, on the
#      subnet's broadcast, and the quote terminal RcvBoard.exe under Wine
#      with net/VxlRcv.dll (judged with its own registrations), keyed checks on; 0 %, 1 % and 10 % of the
#      datagrams dropped in turn (nftables in each terminal's namespace);
#      the relay stopped and started again half-way; a rogue sending forged
#      datagrams from the relay's address, replays, and datagrams from its
#      own address. Every terminal holds only records the relay sent, the
#      ones without drops exactly what the library delivers from the relay's
#      recorded datagrams, and all refuse what the rogue sent.
#   2. The same over a multicast group (Winsock 1.1's option numbers, in the
#      relay and the Wine terminal): 2 host terminals and 1 under Wine.
#   3. The MQTT bridge: a host terminal publishing every record to a
#      mosquitto broker, whose subscriber must see each one.
# Skipped, saying why (exit 77), where network namespaces cannot be made.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
root="$PWD"
# Under ctest the fixture win.prerequisite.host has built the host terminal
# and the win32 tree is built already (two builds of one tree at once race).
if [ "${VXL_BUILT:-0}" != 1 ]; then
  scripts/setup-deps.sh >/dev/null
  bash tests/win/steps/prerequisite.sh host >/dev/null
  # A host tree configured before libmosquitto-dev was installed has no bridge.
  if ! nm build/host/bin/vxlnet-terminal | grep mosquitto_publish >/dev/null; then
    cmake --preset host >/dev/null
    cmake --build --preset host --target vxlnet-terminal >/dev/null
  fi
  cmake --build --preset win32 --target VxlRelay VxlRcvNet RcvExample vxlrcv_vxd >/dev/null
fi

echo "== lan: 20 host terminals, 3 RcvExample and the quote terminal under Wine, drops 0/1/10 %, a relay restart, a rogue, keyed"
rc=0
scripts/lan-room.sh --terminals 20 --wine 3 --board --drops 0,1,10 --seconds 20 --key --rogue --restart || rc=$?
[ "$rc" = 77 ] && exit 77
[ "$rc" = 0 ] || { echo "lan.sh: the trading room failed"; exit 1; }

echo "== lan: multicast group, 2 host terminals and 1 under Wine, keyed"
scripts/lan-room.sh --terminals 2 --wine 1 --seconds 6 --key --multicast || { echo "lan.sh: multicast failed"; exit 1; }
echo "== lan: the MQTT bridge"
scripts/lan-room.sh --terminals 1 --seconds 6 --key --mqtt || { echo "lan.sh: the MQTT bridge failed"; exit 1; }
echo "lan.sh: ok"
