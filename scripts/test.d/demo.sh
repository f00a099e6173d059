#!/usr/bin/env bash
# The main job's command itself, shortened: scripts/demo.sh --seconds 5 must
# print the card, live records of the three selected kinds (Shanghai
# quotations, Shenzhen quotations, short messages with their text) and the
# statistics, quotation rows decoded (code, name, last, change); with
# --board the quote board under Xvfb, its screenshots and what its window
# showed; --gui after --board keeps the board's screenshots (a folder per
# mode). Then the developer kit: scripts/package.sh must build a zip
# with everything an application developer needs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
# This step's own demo directory, Wine prefix and kit, so that the other
# steps run beside it.
steps="$PWD/build/win32/steps/demo"
rm -rf "$steps"
export VXL_DEMO_DIR="$steps/demo" VXL_KIT_DIR="$steps"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
scripts/demo.sh --seconds 5 > "$out"

fail=0
need() {
  local n
  n="$(grep -cE -- "$2" "$out" || true)"
  if [ "$n" -lt "$3" ]; then echo "FAILED: $1: $n lines, expected at least $3"; fail=1; else echo "ok: $1: $n lines"; fi
}
need "card line" '^card kind 202 \(CA\) at port 2E0, interrupt line 10, channel 40, magazine 1$' 1
need "Shanghai quotations (2,1)" '^[0-9:.]+ 2,1 ' 10
need "Shanghai B shares (12,2)" '^[0-9:.]+ 12,2 ' 2
need "Shenzhen quotations (3,1)" '^[0-9:.]+ 3,1 ' 10
need "Shenzhen B shares (13,2)" '^[0-9:.]+ 13,2 ' 2
need "quotation rows decoded" '^[0-9:.]+ (2,1|3,1|12,2|13,2) .*  [0-9]{6} .+  last [0-9]+\.[0-9]{3}  change (0\.000|[-+][0-9]+\.[0-9]{3}) \((0\.00|[-+][0-9]+\.[0-9]{2})%\)  prev [0-9]+\.[0-9]{3}$' 20
need "short messages with text" '^[0-9:.]+ [0-7],2 .*"[^"]*(上证所|深交所|央行|鹭汀药业|岚屿航运|沪指|深成指|美元|港币|沪铜|大豆|天气|本系统|接收卡|集合竞价|午间|今日交易|早盘|开盘价|沪深|收评|停牌)[^"]*"$' 4
need "statistics" '^stats: [0-9.]+ s, notifications [1-9][0-9]*, packets [1-9][0-9]*, decoded [0-9]+, bad [0-9]+, records [1-9][0-9]*;' 1
# Nothing that was not selected, apart from classes 4 and 5.
if grep -E '^[0-9:.]+ ' "$out" | awk '{print $2}' | grep -vxE '2,1|3,1|12,2|13,2|[0-7],2|[0-9A-F]+,4|[0-9A-F]+,5' | head -3 | grep .; then
  echo "FAILED: records of items that were not selected"; fail=1
fi

board="$(mktemp)"
trap 'rm -f "$out" "$board"' EXIT
env -u DISPLAY scripts/demo.sh --board --seconds 6 > "$board" 2>/dev/null || { echo "FAILED: demo.sh --board: exit $?"; fail=1; }
out_board() { grep -cE -- "$1" "$board" || true; }
rows="$(out_board '^row (沪A|深A|沪B|深B) [0-9]{6} ')"
if [ "$(out_board '^screenshot .*/board-05s\.png$')" != 1 ] || [ "$rows" -lt 50 ] ||
   [ "$(out_board '^view 沪A sort 代码\+ page 1/[0-9]+$')" != 1 ] ||
   [ "$(out_board '^index (上证综指|深证成指) [0-9]+\.[0-9]{2} ')" != 2 ] || [ "$(out_board '^status .* 无法解码 0 ')" != 1 ]; then
  echo "FAILED: demo.sh --board: $(head -c 600 "$board")"; fail=1
else
  echo "ok: demo.sh --board: a screenshot, $rows rows (every stock received), its view line, 2 indices, no undecodable record"
fi

# The setup program's run after the board's above keeps the board's
# screenshots: each mode has its folder.
env -u DISPLAY scripts/demo.sh --gui --seconds 5 > "$board" 2>/dev/null || { echo "FAILED: demo.sh --gui: exit $?"; fail=1; }
shots="$VXL_DEMO_DIR/screenshots"
if [ "$(out_board '^screenshot .*/screenshots/gui/tavcon-05s\.png$')" != 1 ] || [ ! -s "$shots/gui/tavcon-05s.png" ] ||
   [ ! -s "$shots/board/board-05s.png" ]; then
  echo "FAILED: demo.sh --gui after --board: $(head -c 300 "$board"); board: $(ls "$shots/board" 2>&1 | tr '\n' ' ')"; fail=1
else
  echo "ok: demo.sh --gui after --board: each mode's screenshots in their own folder, the board's kept"
fi

scripts/package.sh > /dev/null
# The kit is named with the project's version.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win32/CMakeCache.txt)"
listing="$(unzip -Z1 "$VXL_KIT_DIR/vxlrcv-kit-$version.zip" | sed 's|^vxlrcv-kit-[^/]*/||')"
for f in bin/VxlRcv.dll bin/Tavcon6.dll bin/Tavcon.exe wine/vxlrcv.vxd bin/RcvExample.exe bin/RcvBoard.exe include/vxlrcv.h \
         lib/libvxlrcv.a lib/VxlRcv.lib def/vxlrcv.def def/tavcon6.def examples/rcv_example.cpp \
         examples/RcvMinimal.c examples/rcv_board.cpp include/vxlquote.h docs/application-guide.md; do
  if ! grep -qx "$f" <<<"$listing"; then echo "FAILED: the kit lacks $f"; fail=1; fi
done
# The guide shows examples/RcvMinimal.c in full; the two must not drift apart.
if ! python3 - <<'PY'
import re, sys
guide = open("docs/application-guide.md", encoding="utf-8").read()
blocks = re.findall(r"```c\n(.*?)```", guide, re.S)
sys.exit(0 if open("examples/RcvMinimal.c", encoding="utf-8").read() in blocks else 1)
PY
then echo "FAILED: docs/application-guide.md does not show examples/RcvMinimal.c as it is"; fail=1; fi
[ $fail = 1 ] || echo "ok: the kit holds the DLLs, the setup program, the driver, header, import library, .def files and docs"
exit $fail
