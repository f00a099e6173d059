#!/usr/bin/env bash
# The developer kit as a customer receives it. Unpacks the zip that
# scripts/package.sh made into an empty directory and, from the kit alone
# (nothing of the source tree: no include path, no script, no library of
# ours), does what its README and guide tell a customer to do:
#
#   - the kit holds every file its README lists, and every path its README
#     and docs name (in `code` or as a link) is in the kit;
#   - include/vxlrcv.pas compiles with Free Pascal in Delphi mode and lays
#     the records out as the C header does; it and include/vxlrcv.bas declare
#     the exports of def/vxlrcv.def as the header does;
#   - examples/Makefile builds both examples with MinGW; examples/Makefile.msc
#     builds the C examples with "cl" and "link" (here clang in Microsoft C mode
#     and lld-link, with stand-ins for the C runtime and system import
#     libraries that Microsoft C brings, from msvc/), against lib/VxlRcv.lib;
#     examples/Makefile.clang builds them with clang, lld-link and
#     llvm-dlltool alone, from the kit's def/*.def and examples/nosdk/;
#   - wine/run.sh runs them under Wine against the virtual card: RcvExample's
#     JSON output checked record by record against the driver's log,
#     RcvMinimal and RcvBind from both builds with the default card and with
#     a card of kind 4 (polling);
#   - a polling program with no window at all (InitRcv(NULL, 0)) receives;
#   - RcvExample built without GBK string literals refuses to run.
#
# usage: kit_test.sh KIT.zip
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
zip="$1"
work="$(mktemp -d)"
xvfb_cleanup() { WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"; }
trap xvfb_cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

mkdir "$work/customer"
(cd "$work/customer" && unzip -q "$zip")
kit="$(echo "$work"/customer/vxlrcv-kit-*)"
[ -d "$kit" ] || fail "the zip has no vxlrcv-kit-VERSION directory"
echo "kit: $(basename "$kit"), $(find "$kit" -type f | wc -l) files"

# --- contents and the paths the documents name --------------------------------
python3 - "$kit" <<'PY' || exit 1
import os, re, sys
kit = sys.argv[1]
failures = []
docs = ["README.md"] + ["docs/" + d for d in sorted(os.listdir(os.path.join(kit, "docs"))) if d.endswith(".md")]
for need in ["README.md", "LICENSE.txt", "CHANGELOG.md", "bin/VxlRcv.dll", "bin/Tavcon.exe", "bin/Tavcon6.dll",
             "bin/vxlrcv.vxd", "include/vxlrcv.h", "include/vxlrcv.pas", "include/vxlrcv.bas", "lib/libvxlrcv.a", "lib/VxlRcv.lib", "examples/RcvMinimal.c",
             "examples/RcvBind.c",
             "examples/Makefile", "examples/Makefile.msc", "wine/run.sh", "wine/vxlrcv6.ini",
             "docs/application-guide.md", "docs/broadcast.md", "docs/screenshots/settings.png"]:
    if not os.path.exists(os.path.join(kit, need)):
        failures.append(f"the kit lacks {need}")
# The README's table of contents: every path in its first column.
readme = open(os.path.join(kit, "README.md"), encoding="utf-8").read()
listed = re.findall(r"^\| `([^`]+)`(?:, `([^`]+)`)?", readme, re.M)
for row in listed:
    for p in row:
        if p and not any(c in p for c in "*") and not os.path.exists(os.path.join(kit, p)):
            failures.append(f"README lists {p}, which the kit lacks")
# Every path named: `a/b` in code (not a command line, a URL, an absolute
# or Windows path, or one with variables), and every link target.
# Made on first use by wine/run.sh, as the documents say.
MADE = {"wine/prefix"}
named = 0
for doc in docs:
    text = open(os.path.join(kit, doc), encoding="utf-8").read()
    text_no_blocks = re.sub(r"```.*?```", "", text, flags=re.S)
    base = os.path.dirname(doc)
    for m in re.finditer(r"`([^`\s]+)`", text_no_blocks):
        p = m.group(1)
        if "/" not in p or p.startswith(("/", "-", "http", "\\")) or re.search(r"[$<>*%:=\\]|\.\.\.", p):
            continue
        if not re.fullmatch(r"[\w.+-]+(/[\w.+-]+)+/?", p) or re.fullmatch(r"[\d/.]+", p):
            continue
        named += 1
        if p in MADE:
            continue
        if not os.path.exists(os.path.join(kit, p)) and not os.path.exists(os.path.join(kit, base, p)):
            failures.append(f"{doc} names `{p}`, which the kit lacks")
    for m in re.finditer(r"\]\(([^)#\s]+)(?:#[^)]*)?\)", text):
        p = m.group(1)
        if p.startswith("http"):
            continue
        named += 1
        if not os.path.exists(os.path.normpath(os.path.join(kit, base, p))):
            failures.append(f"{doc} links {p}, which the kit lacks")
    # Documents named in plain text too.
    for m in re.finditer(r"(?<![\w/.-])((?:docs/)?[\w-]+\.md)\b", text_no_blocks):
        p = m.group(1)
        named += 1
        if not any(os.path.exists(os.path.join(kit, d, p)) for d in ("", "docs", base)):
            failures.append(f"{doc} names the document {p}, which the kit lacks")
    for word in ["scripts/", "tests/", "sim/", "receiver/", "platform/", "build/", "cmake", "<!-- developer"]:
        if word in text:
            failures.append(f"{doc} mentions the source tree ({word})")
# The change log speaks of the kit, not of the tree it was built from.
changelog = open(os.path.join(kit, "CHANGELOG.md"), encoding="utf-8").read()
for m in re.finditer(r"scripts/|tests/|sim/|receiver/|platform/|build/|cmake|win\.[a-z0-9_]+\.[a-z0-9_]+|<!-- developer",
                     changelog, re.I):
    failures.append(f"CHANGELOG.md mentions the source tree ({m.group(0)})")
if not re.search(r"^## \d+\.\d+\.\d+", changelog, re.M):
    failures.append("CHANGELOG.md has no version heading")
if failures:
    print("FAILED:\n  " + "\n  ".join(failures[:30]))
    sys.exit(1)
print(f"ok: the kit holds what its README lists; {named} paths named in {len(docs)} documents, all in the kit")
PY

# --- the Delphi unit and the Visual Basic module, as shipped ----------------------
bash "$here/../../header/pascal_test.sh" "$kit/include" "$kit/docs/application-guide.md" | sed 's/^/  /'
[ "${PIPESTATUS[0]}" = 0 ] || fail "include/vxlrcv.pas with Free Pascal"
python3 "$here/../../header/bindings_check.py" "$kit/include" "$kit/def/vxlrcv.def" "$kit/docs/application-guide.md" | sed 's/^/  /'
[ "${PIPESTATUS[0]}" = 0 ] || fail "include/vxlrcv.pas and include/vxlrcv.bas against include/vxlrcv.h"

# --- builds from the kit alone ----------------------------------------------------
cd "$kit"
cp -r examples "$work/examples.orig"
make -s -C examples > "$work/make.log" 2>&1 || { cat "$work/make.log"; fail "examples/Makefile (MinGW)"; }
[ ! -s "$work/make.log" ] || { cat "$work/make.log"; fail "examples/Makefile printed warnings"; }
echo "ok: examples/Makefile built $(cd examples && ls *.exe | tr '\n' ' ')with MinGW, no warnings"
# What the Makefile builds loads on Windows 95/98 (the project's import check).
python3 "$here/../../../scripts/check-imports.py" examples/*.exe | sed 's/^/  /'
[ "${PIPESTATUS[0]}" = 0 ] || fail "the examples built by examples/Makefile import what Windows 95/98 lack"

"$here/msvc/make-sdk.sh" "$work/msvc-sdk"
cp -r "$work/examples.orig" examples-msvc
VXL_MSVC_LIB="$work/msvc-sdk" make -s -C examples-msvc -f Makefile.msc CC="$here/msvc/cl.sh" \
  LINK="$here/msvc/link.sh" > "$work/msc.log" 2>&1 || { cat "$work/msc.log"; fail "examples/Makefile.msc"; }
grep -v '^RcvMinimal\.c$' "$work/msc.log" | grep . && fail "examples/Makefile.msc printed warnings"
imports="$(i686-w64-mingw32-objdump -p examples-msvc/RcvMinimal.exe | sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' ')"
[ "$imports" = "KERNEL32.dll USER32.dll VxlRcv.dll msvcrt.dll " ] || fail "the MSVC build imports $imports"
echo "ok: examples/Makefile.msc built RcvMinimal.exe against lib/VxlRcv.lib (imports: $imports)"
imports="$(i686-w64-mingw32-objdump -p examples-msvc/RcvBind.exe | sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' ')"
[ "$imports" = "KERNEL32.dll USER32.dll msvcrt.dll " ] || fail "the MSVC build of RcvBind imports $imports"
echo "ok: examples/Makefile.msc built RcvBind.exe (imports: $imports)"

# examples/Makefile.clang as a customer without Visual C++ or a Windows SDK
# runs it: clang, lld-link and llvm-dlltool only, nothing of MinGW's.
cp -r "$work/examples.orig" examples-clang
make -s -C examples-clang -f Makefile.clang SDK=no > "$work/clang.log" 2>&1 ||
  { cat "$work/clang.log"; fail "examples/Makefile.clang"; }
[ ! -s "$work/clang.log" ] || { cat "$work/clang.log"; fail "examples/Makefile.clang printed warnings"; }
for program in RcvMinimal RcvBind; do
  imports="$(i686-w64-mingw32-objdump -p "examples-clang/$program.exe" | sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' ')"
  want="KERNEL32.dll USER32.dll VxlRcv.dll msvcrt.dll "
  [ $program = RcvBind ] && want="KERNEL32.dll USER32.dll msvcrt.dll "
  [ "$imports" = "$want" ] || fail "examples/Makefile.clang: $program.exe imports $imports"
done
python3 "$here/../../../scripts/check-imports.py" examples-clang/*.exe | sed 's/^/  /'
[ "${PIPESTATUS[0]}" = 0 ] || fail "the examples built by examples/Makefile.clang import what Windows 95/98 lack"
python3 "$here/../../../scripts/check-binaries.py" examples-clang/*.exe | sed 's/^/  /'
[ "${PIPESTATUS[0]}" = 0 ] || fail "the examples built by examples/Makefile.clang do not run on every PC of the card's era"
echo "ok: examples/Makefile.clang built RcvMinimal.exe and RcvBind.exe with clang and lld-link, no SDK, no warnings"

# A polling program without any window, as the guide describes it:
# InitRcv(NULL, 0), CtrlIntr(0) once, ReceiveInfo on every tick.
mkdir -p "$work/nowindow"
cat > "$work/nowindow/poll.c" <<'C'
#include <windows.h>
#include <stdio.h>
#include "vxlrcv.h"
int main(void)
{
    InfoRecord r;
    vxl_i32 kind = InitRcv(NULL, 0), n, i;
    int tick, records = 0;
    printf("card kind %d\n", (int)kind);
    CtrlIntr(0);
    for (tick = 0; tick < 30; ++tick) {
        Sleep(100);
        n = ReceiveInfo();
        for (i = 0; i < n; ++i)
            if (DataAcquisition(i, &r) && r.Number == 2 && r.Class == 1)
                ++records;
    }
    CtrlIntr(1);
    printf("records of 2,1: %d\n", records);
    return 0;
}
C
i686-w64-mingw32-gcc-win32 -std=c89 -Wall -Iinclude "$work/nowindow/poll.c" -Llib -lvxlrcv -static -o "$work/nowindow/poll.exe" ||
  fail "the polling program without a window does not build"

# RcvExample as a careless customer builds it: no GBK literals.
cp -r "$work/examples.orig" examples-utf8
make -s -C examples-utf8 RcvExample.exe CXXFLAGS="-std=c++20 -O2" > /dev/null 2>&1 ||
  fail "RcvExample without -fexec-charset=GBK does not build"

# --- runs under Wine, through the kit's own script ---------------------------------
export WINEPREFIX="$work/prefix"
unset DISPLAY
run() { # out-file program args...
  local out="$1"
  shift
  local rc=0
  VXL_DRIVER_LOG="$work/driver.log" wine/run.sh "$@" > "$work/$out.crlf" 2> "$work/$out.err" || rc=$?
  tr -d '\r' < "$work/$out.crlf" > "$work/$out"
  echo "$rc" > "$work/$out.rc"
}
run example.json examples/RcvExample.exe --json --seconds 6
[ "$(cat "$work/example.json.rc")" = 0 ] || fail "RcvExample: exit $(cat "$work/example.json.rc"): $(cat "$work/example.json.err")"
python3 "$here/check_records.py" "$work/example.json" "$work/driver.log" | sed 's/^/  /'
echo "ok: RcvExample (MinGW, from the kit) under wine/run.sh"

for build in examples examples-msvc examples-clang; do
  for run in RcvMinimal:default RcvMinimal:kind4 RcvBind:default RcvBind:kind4; do
    program="${run%:*}" card="${run#*:}"
    first="card kind 202"
    config=
    if [ $card = kind4 ]; then first="card kind 4, polling"; config=wine/cards/kind4.conf; fi
    VXL_CARD_CONFIG="$config" run minimal "$build/$program.exe" 3
    [ "$(cat "$work/minimal.rc")" = 0 ] && [ "$(head -n1 "$work/minimal")" = "$first" ] ||
      fail "$build/$program.exe, $card card: exit $(cat "$work/minimal.rc"): $(head -n1 "$work/minimal") $(cat "$work/minimal.err")"
    for item in 2,1 3,1 12,2 13,2; do
      grep -q "^$item: 30 bytes$" "$work/minimal" || fail "$build/$program.exe, $card card: no $item records"
    done
    echo "ok: $build/$program.exe, $card card: $(($(wc -l < "$work/minimal") - 1)) records"
  done
done

cp "$work/nowindow/poll.exe" examples-clang/PollNoWindow.exe
run poll.out examples-clang/PollNoWindow.exe
[ "$(cat "$work/poll.out.rc")" = 0 ] && [ "$(head -n1 "$work/poll.out")" = "card kind 202" ] &&
  [ "$(sed -n 's/^records of 2,1: //p' "$work/poll.out")" -gt 0 ] ||
  fail "polling without a window: exit $(cat "$work/poll.out.rc"): $(cat "$work/poll.out") $(cat "$work/poll.out.err")"
echo "ok: a polling program without a window (InitRcv(NULL, 0)): $(sed -n 2p "$work/poll.out")"

run utf8 examples-utf8/RcvExample.exe --seconds 2
[ "$(cat "$work/utf8.rc")" = 8 ] && grep -q '^error: this program was compiled without GBK string literals' "$work/utf8.err" ||
  fail "RcvExample without GBK literals: exit $(cat "$work/utf8.rc"), $(cat "$work/utf8.err")"
echo "ok: RcvExample built without -fexec-charset=GBK refuses to run (exit 8)"

# Two runs at once in one prefix, as two terminals would start them: the
# second one starts and ends while the first one receives; both end with
# their statistics, and the private X server goes with the last one.
VXL_DRIVER_LOG="$work/long.driver.log" wine/run.sh examples/RcvExample.exe --seconds 14 \
  > "$work/long.crlf" 2> "$work/long.err" &
long=$!
sleep 6
run short examples/RcvMinimal.exe 3
rc=0
wait "$long" || rc=$?
tr -d '\r' < "$work/long.crlf" > "$work/long"
[ "$rc" = 0 ] || fail "two runs: the long one exited $rc: $(tail -n 3 "$work/long") $(cat "$work/long.err")"
seconds="$(sed -n 's/^stats: \([0-9.]*\) s,.*/\1/p' "$work/long")"
[ -n "$seconds" ] && awk -v s="$seconds" 'BEGIN {exit !(s >= 13.5)}' ||
  fail "two runs: the long one has no statistics after 14 s: $(tail -n 2 "$work/long")"
[ "$(cat "$work/short.rc")" = 0 ] && [ "$(head -n1 "$work/short")" = "card kind 202" ] &&
  grep -q '^2,1: 30 bytes$' "$work/short" || fail "two runs: the short one: exit $(cat "$work/short.rc"): $(head -n 3 "$work/short")"
[ ! -e "$WINEPREFIX/.vxl-xvfb" ] || fail "two runs: the private X server outlived both runs"
echo "ok: two runs at once: RcvMinimal 3 inside RcvExample --seconds 14, both with their statistics ($(grep '^stats: ' "$work/long" | cut -c1-60))"

# The setup program without a display, ended by --seconds (the bound only
# tells an ending from a program left running: start-up under Wine on a
# loaded machine may take a while).
start="$(date +%s)"
run setup --seconds 4 bin/Tavcon.exe
[ "$(cat "$work/setup.rc")" = 0 ] && [ $(($(date +%s) - start)) -lt 120 ] ||
  fail "wine/run.sh --seconds 4 bin/Tavcon.exe: exit $(cat "$work/setup.rc") after $(($(date +%s) - start)) s"
echo "ok: wine/run.sh --seconds 4 bin/Tavcon.exe ended after $(($(date +%s) - start)) s"
