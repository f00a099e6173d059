#!/usr/bin/env bash
# The virtual station's default broadcast as a capture file, on the host
# without Wine: what VxlCap would write listening from the station's first
# packet (docs/virtual-card.md, "A capture of the station without Wine").
#
#   scripts/station-capture.sh [--start HH:MM:SS] [--pace K] [--date YYYYMMDD] [--seed S]
#                              [--rate R] [--ber B] [--noise-seed N] --seconds N FILE
#
# e.g. a whole trading day in 400 s of stamps:
#   scripts/station-capture.sh --start 09:10:00 --pace 60 --seconds 400 day.vxc
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$PWD"
cd "$root"
scripts/setup-deps.sh >/dev/null
if [ ! -f build/host/CMakeCache.txt ]; then
  cmake --preset host >/dev/null
fi
cmake --build --preset host --target station-capture -j "$(nproc)" >/dev/null
cd "$out"
exec "$root/build/host/bin/station-capture" "$@"
