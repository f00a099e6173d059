#!/usr/bin/env bash
# The developer kit as a customer receives it. Unpacks the zip that
# scripts/package.sh made into an empty directory and, from the kit alone
# (nothing of the source tree: no include path, no script, no library of
# ours), does what its README and guide tell a customer to do:
#
#   - the kit holds every file its README lists, and every path its README
#     and docs name (in `code` or as a link) is in the kit; every file of
#     bin/ is in the README's table and its Windows 95/98 install step;
#   - include/vxlrcv.pas compiles with Free Pascal in Delphi mode and lays
#     the records out as the C header does; it and include/vxlrcv.bas declare
#     the exports of def/vxlrcv.def as the header does;
#   - the README's MinGW line builds a program of one's own, and without
#     -D__USE_MINGW_ANSI_STDIO=0 stops saying so;
#   - examples/Makefile builds both examples with MinGW; examples/Makefile.msc
#     builds the C examples into examples/msc/ with "cl" and "link" (here clang in Microsoft C mode
#     and lld-link, with stand-ins for the C runtime and system import
#     libraries that Microsoft C brings, from msvc/), against lib/VxlRcv.lib;
#     examples/Makefile.clang builds them with clang, lld-link and
#     llvm-dlltool alone, from the kit's def/*.def and examples/nosdk/;
#   - wine/run.sh refuses a program that is not there (saying which files
#     it looked for) or is no program, before it makes the prefix, and
#     finds one given without .exe;
#   - wine/run.sh runs them under Wine against the virtual card: RcvExample's
#     JSON output checked record by record against the driver's log,
#     RcvMinimal and RcvBind from both builds with the default card and with
#     a card of kind 4 (polling);
#   - a polling program with no window at all (InitRcv(NULL, 0)) receives;
#   - RcvExample built without GBK string literals refuses to run;
#   - every C block of the guide builds with both makefiles, the UTF-8 one
#     runs, and examples/nosdk/ and def/*.def hold what a program of
#     Windows 95/98 commonly calls; both makefiles' clean remove all;
#   - the guide's Delphi example, built for Win32 by Free Pascal, receives;
#   - without a log switch, RcvExample tells why a station that is not a
#     capture brings no card up, and vxlcap-info names the hexadecimal item
#     meant by a --register item given in decimal;
#   - bin/ holds no stand-in driver; the setup program on the private display
#     runs in a Wine virtual desktop.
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
             "wine/vxlrcv.vxd", "include/vxlrcv.h", "include/vxlrcv.pas", "include/vxlrcv.bas", "lib/libvxlrcv.a", "lib/VxlRcv.lib", "examples/RcvMinimal.c",
             "examples/RcvBind.c",
             "examples/Makefile", "examples/Makefile.msc", "wine/run.sh", "wine/vxlrcv6.ini",
             "docs/application-guide.md", "docs/broadcast.md", "docs/screenshots/settings.png"]:
    if not os.path.exists(os.path.join(kit, need)):
        failures.append(f"the kit lacks {need}")
# bin/ is what goes onto a PC: no stand-in driver there, under any spelling
# (on Windows 9x it would hide the card's driver).
for name in os.listdir(os.path.join(kit, "bin")):
    if name.lower().endswith(".vxd"):
        failures.append(f"bin/ holds the driver {name}, which would hide the card's driver beside a program")
# The README's table of contents: every path in its first column.
readme = open(os.path.join(kit, "README.md"), encoding="utf-8").read()
listed = re.findall(r"^\| `([^`]+)`(?:, `([^`]+)`)?", readme, re.M)
for row in listed:
    for p in row:
        if p and not any(c in p for c in "*") and not os.path.exists(os.path.join(kit, p)):
            failures.append(f"README lists {p}, which the kit lacks")
# What goes onto a PC: every file of bin/ in the table and in the Windows
# 95/98 install step, which copies "everything in bin/" and names it.
install = re.search(r"^2\. Copy everything in `bin/` \(([^)]*)\)", readme, re.M)
if not install:
    failures.append("README has no install step copying everything in bin/")
# A folder of bin/ (net/, the network build for the terminal PCs of a LAN)
# has each of its files in the table, and the install step leaves it out by
# name.
for name in sorted(os.listdir(os.path.join(kit, "bin"))):
    if os.path.isdir(os.path.join(kit, "bin", name)):
        for inner in sorted(os.listdir(os.path.join(kit, "bin", name))):
            if not re.search(r"^\| (`[^`]+`, )*`bin/" + re.escape(name + "/" + inner) + "`", readme, re.M):
                failures.append(f"README's table of contents lacks bin/{name}/{inner}")
        if not re.search(r"^2\. Copy everything in `bin/` \([^)]*\)[^.]*?but not the folder\s+`bin/" + re.escape(name) + "/`", readme, re.M):
            failures.append(f"README's Windows 95/98 install step does not leave out bin/{name}/")
        continue
    if not re.search(r"^\| (`[^`]+`, )*`bin/" + re.escape(name) + "`", readme, re.M):
        failures.append(f"README's table of contents lacks bin/{name}")
    if install and f"`{name}`" not in install.group(1):
        failures.append(f"README's Windows 95/98 install step does not name bin/{name}")
# The capture tools take and print items with the number in hexadecimal:
# the kit's copy of the capture document says so, outside what it strips.
capture_doc = open(os.path.join(kit, "docs/capture-format.md"), encoding="utf-8").read()
if not re.search(r"number in\s+hexadecimal", capture_doc):
    failures.append("docs/capture-format.md does not tell that items are written in hexadecimal")
for left in re.findall(r"@[A-Z_]+@", readme):
    failures.append(f"README holds the unfilled {left}")
# Every path named: `a/b` in code (not a command line, a URL, an absolute
# or Windows path, or one with variables), and every link target.
# Made on first use by wine/run.sh, as the documents say.
# And what examples/Makefile.clang and examples/Makefile.msc make, each in
# its own directory.
MADE = {"wine/prefix", "examples/clang/", "examples/clang/RcvMinimal.exe", "examples/msc/"}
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

# The README's MinGW line as it stands builds a program of one's own; without
# its -D__USE_MINGW_ANSI_STDIO=0 the build stops with what to do, not at
# MinGW's bare "undefined reference to `__mingw_vfprintf'"; the makefile's
# own programs link with printf from MSVCRT.DLL in C99 too.
line="$(sed -n 's/^| MinGW (i686) | `\(gcc [^`]*\)`.*/\1/p' README.md)"
[ -n "$line" ] || fail "README has no MinGW build line"
cp examples/RcvMinimal.c app.c
read -ra words <<<"${line#gcc }"
i686-w64-mingw32-gcc-win32 "${words[@]}" -o "$work/app.exe" > "$work/line.log" 2>&1 ||
  { cat "$work/line.log"; fail "README's MinGW line: $line"; }
python3 "$here/../../../scripts/check-imports.py" "$work/app.exe" > /dev/null && python3 "$here/../../../scripts/check-binaries.py" "$work/app.exe" > /dev/null ||
  fail "README's MinGW line builds a program that Windows 95/98 or a PC of their era cannot run"
read -ra plain <<<"$(sed 's/ -D__USE_MINGW_ANSI_STDIO=0//' <<<"${line#gcc }")"
if i686-w64-mingw32-gcc-win32 "${plain[@]}" -o "$work/plain.exe" > "$work/plain.log" 2>&1; then
  fail "README's MinGW line without -D__USE_MINGW_ANSI_STDIO=0 built"
fi
grep -q 'msvcrt_start.c.*#error "compile with -D__USE_MINGW_ANSI_STDIO=0' "$work/plain.log" && ! grep -q __mingw_vfprintf "$work/plain.log" ||
  { cat "$work/plain.log"; fail "README's MinGW line without -D__USE_MINGW_ANSI_STDIO=0: no word of what to do"; }
rm -f app.c
cp -r "$work/examples.orig" examples-c99
cp examples/RcvMinimal.c examples-c99/app.c
make -s -C examples-c99 app.exe CFLAGS="-std=c99 -Wall -O2" > "$work/c99.log" 2>&1 ||
  { cat "$work/c99.log"; fail "examples/Makefile: make app.exe in C99"; }
echo "ok: README's MinGW line builds app.exe; without -D__USE_MINGW_ANSI_STDIO=0 it stops saying so; make app.exe links in C99 too"

"$here/msvc/make-sdk.sh" "$work/msvc-sdk"
# In the same directory right after the MinGW build, as a customer with both
# compilers would run it: its programs go to msc/, MinGW's stay as they are.
(cd examples && sha256sum *.exe *.o) > "$work/mingw.sums"
VXL_MSVC_LIB="$work/msvc-sdk" make -s -C examples -f Makefile.msc CC="$here/msvc/cl.sh" \
  LINK="$here/msvc/link.sh" > "$work/msc.log" 2>&1 || { cat "$work/msc.log"; fail "examples/Makefile.msc"; }
grep -v '^RcvMinimal\.c$' "$work/msc.log" | grep . && fail "examples/Makefile.msc printed warnings"
(cd examples && sha256sum --quiet -c "$work/mingw.sums") || fail "examples/Makefile.msc changed MinGW's programs in examples/"
for program in RcvMinimal RcvBind; do
  [ -e "examples/msc/$program.exe" ] && [ -e "examples/msc/$program.obj" ] ||
    fail "examples/Makefile.msc built no msc/$program.exe and msc/$program.obj"
  cmp -s "examples/$program.exe" "examples/msc/$program.exe" && fail "examples/msc/$program.exe is the MinGW build"
done
[ -z "$(cd examples && ls *.obj 2>/dev/null)" ] || fail "examples/Makefile.msc left objects in examples/: $(cd examples && ls *.obj)"
imports="$(i686-w64-mingw32-objdump -p examples/msc/RcvMinimal.exe | sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' ')"
[ "$imports" = "KERNEL32.dll USER32.dll VxlRcv.dll msvcrt.dll " ] || fail "the MSVC build imports $imports"
echo "ok: examples/Makefile.msc built msc/RcvMinimal.exe against lib/VxlRcv.lib (imports: $imports), MinGW's programs untouched"
imports="$(i686-w64-mingw32-objdump -p examples/msc/RcvBind.exe | sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' ')"
[ "$imports" = "KERNEL32.dll USER32.dll msvcrt.dll " ] || fail "the MSVC build of RcvBind imports $imports"
echo "ok: examples/Makefile.msc built msc/RcvBind.exe (imports: $imports)"
# A second run finds everything built and does nothing.
VXL_MSVC_LIB="$work/msvc-sdk" make -q -C examples -f Makefile.msc CC="$here/msvc/cl.sh" LINK="$here/msvc/link.sh" ||
  fail "examples/Makefile.msc rebuilds what it built"

# examples/Makefile.clang as a customer without Visual C++ or a Windows SDK
# runs it: clang, lld-link and llvm-dlltool only, nothing of MinGW's. In the
# same directory right after the MinGW build: it builds its own programs
# (into clang/), not none because MinGW's are there.
make -s -C examples -f Makefile.clang SDK=no > "$work/clang.log" 2>&1 ||
  { cat "$work/clang.log"; fail "examples/Makefile.clang"; }
[ ! -s "$work/clang.log" ] || { cat "$work/clang.log"; fail "examples/Makefile.clang printed warnings"; }
for program in RcvMinimal RcvBind; do
  [ -e "examples/clang/$program.exe" ] || fail "examples/Makefile.clang after examples/Makefile: no clang/$program.exe"
  imports="$(i686-w64-mingw32-objdump -p "examples/clang/$program.exe" | sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' ')"
  want="KERNEL32.dll USER32.dll VxlRcv.dll msvcrt.dll "
  [ $program = RcvBind ] && want="KERNEL32.dll USER32.dll msvcrt.dll "
  [ "$imports" = "$want" ] || fail "examples/Makefile.clang: $program.exe imports $imports"
  # Its own program, not MinGW's under another name.
  cmp -s "examples/$program.exe" "examples/clang/$program.exe" && fail "examples/clang/$program.exe is the MinGW build"
done
python3 "$here/../../../scripts/check-imports.py" examples/clang/*.exe | sed 's/^/  /'
[ "${PIPESTATUS[0]}" = 0 ] || fail "the examples built by examples/Makefile.clang import what Windows 95/98 lack"
python3 "$here/../../../scripts/check-binaries.py" examples/clang/*.exe | sed 's/^/  /'
[ "${PIPESTATUS[0]}" = 0 ] || fail "the examples built by examples/Makefile.clang do not run on every PC of the card's era"
echo "ok: examples/Makefile.clang built clang/RcvMinimal.exe and clang/RcvBind.exe beside MinGW's with clang and lld-link, no SDK, no warnings"

# --- what the guide teaches, with both makefiles --------------------------------------
# Every C block of the guide marked <!-- build: KIND [NAME] --> builds with
# examples/Makefile (MinGW) and examples/Makefile.clang (no SDK), as a
# customer's own program beside the examples: a program as it stands, a
# fragment inside a function of a program that has the guide's headers.
# examples/nosdk/ declares every function a program of the era commonly
# needs, as MinGW's headers do, and def/*.def lists each of them.
cp -r "$work/examples.orig" examples-guide
python3 - "$kit/docs/application-guide.md" examples-guide > "$work/guide-snippets.txt" <<'PY2' || fail "the guide's C blocks"
import re, sys, textwrap
guide, out = sys.argv[1], sys.argv[2]
text = open(guide, encoding="utf-8").read()
blocks = re.findall(r"^([ \t]*)<!-- build: (program|fragment)(?: (\w+))? -->\n\1```c\n(.*?)^\1```", text, re.M | re.S)
if len(blocks) < 4:
    sys.exit(f"only {len(blocks)} marked C blocks in the guide")
unmarked = len(re.findall(r"^[ \t]*```c$", text, re.M)) - len(blocks)
if unmarked:
    sys.exit(f"{unmarked} C blocks of the guide are not marked for building")
for number, (indent, kind, name, body) in enumerate(blocks, 1):
    body = textwrap.dedent(body)
    name = name or f"guide{number}"
    if kind == "fragment":
        body = ("#include <windows.h>\n#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n"
                "#include \"vxlrcv.h\"\n\nvoid handle(const InfoRecord *r)\n{\n    (void)r;\n}\n\n"
                "static int Fragment(void)\n{\n" + textwrap.indent(body, "    ") + "    return 0;\n}\n\n"
                "int main(void)\n{\n    return Fragment();\n}\n")
    open(f"{out}/{name}.c", "w", encoding="utf-8").write(body)
    print(name)
PY2
python3 "$here/nosdk_check.py" "$kit" examples-guide | sed 's/^/  /'
[ "${PIPESTATUS[0]}" = 0 ] || fail "examples/nosdk/ against MinGW's headers"
cp -r examples-guide "$work/examples-guide.orig"
mapfile -t snippets < "$work/guide-snippets.txt"
for name in "${snippets[@]}"; do
  make -s -C examples-guide "$name.exe" > "$work/snippet.log" 2>&1 ||
    { cat "$work/snippet.log"; fail "the guide's $name block with examples/Makefile"; }
  make -s -C examples-guide -f Makefile.clang SDK=no "clang/$name.exe" >> "$work/snippet.log" 2>&1 ||
    { cat "$work/snippet.log"; fail "the guide's $name block with examples/Makefile.clang"; }
  [ ! -s "$work/snippet.log" ] || { cat "$work/snippet.log"; fail "the guide's $name block: warnings"; }
done
echo "ok: the guide's C blocks (${snippets[*]}) build with examples/Makefile and examples/Makefile.clang, no warnings"
make -s -C examples-guide -f Makefile.clang SDK=no clang/nosdkrefs.exe > "$work/refs.log" 2>&1 ||
  { cat "$work/refs.log"; fail "a program using every function of examples/nosdk/ does not link with def/*.def"; }
python3 "$here/../../../scripts/check-imports.py" examples-guide/clang/nosdkrefs.exe | sed 's/^/  /'
[ "${PIPESTATUS[0]}" = 0 ] || fail "examples/nosdk/ declares functions that Windows 95/98 lack"
echo "ok: every function of examples/nosdk/ links through def/*.def and is one that Windows 95/98 export"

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

# The guide's Delphi example for Win32, with Free Pascal's i386 compiler and
# win32 units (built once from Debian's fpc-source into the build tree),
# against the kit's include/vxlrcv.pas as it stands: stdcall on the ABI
# where it means something.
mapfile -t fpc < <(bash "$here/fpc_win32.sh" "${VXL_FPC_WIN32:-$here/../../../build/fpc-win32}")
[ ${#fpc[@]} = 2 ] || fail "no Free Pascal for Win32"
mkdir -p "$work/delphi"
awk '/^```pascal$/ {on = 1; next} /^```$/ {on = 0} on' "$kit/docs/application-guide.md" > "$work/delphi/rcvpoll.pas"
grep -q '^program ' "$work/delphi/rcvpoll.pas" || fail "no Delphi example in the guide"
"${fpc[0]}" -n @"${fpc[1]}" -Mdelphi -vwn -Fuinclude -FU"$work/delphi" -FE"$work/delphi" "$work/delphi/rcvpoll.pas" \
  > "$work/delphi.log" 2>&1 || { cat "$work/delphi.log"; fail "the guide's Delphi example does not build for Win32"; }
grep -E '(Warning|Note|Hint):' "$work/delphi.log" | grep -v '^fpc.cfg' && fail "the guide's Delphi example builds for Win32 with warnings"
format="$(i686-w64-mingw32-objdump -f "$work/delphi/rcvpoll.exe" | sed -n 's/.*file format //p')"
[ "$format" = pei-i386 ] || fail "the Delphi example is no Win32 program: $format"
i686-w64-mingw32-objdump -p "$work/delphi/rcvpoll.exe" | grep -qx $'\tDLL Name: VxlRcv.dll' ||
  fail "the Delphi example for Win32 does not import VxlRcv.dll"
echo "ok: the guide's Delphi example built for Win32 by Free Pascal $("${fpc[0]}" -iV) (i386), importing VxlRcv.dll"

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
# A program that is not there, or no program: told at once with what was
# looked for, before the prefix is made; without .exe the program is found.
for case in "nothere.exe|127|no program nothere.exe: looked for $kit/nothere.exe\$" \
            "bin/nothere|127|no program bin/nothere: looked for $kit/bin/nothere and $kit/bin/nothere.exe\$" \
            "bin|126|bin is a directory, not a program" \
            "wine/vxlrcv6.ini|126|$kit/wine/vxlrcv6.ini is not a Windows program"; do
  IFS='|' read -r program want_rc want_err <<<"$case"
  run missing "$program" --seconds 3
  [ "$(cat "$work/missing.rc")" = "$want_rc" ] && grep -q "^run.sh: $want_err" "$work/missing.err" ||
    fail "wine/run.sh $program: exit $(cat "$work/missing.rc"), $(cat "$work/missing.err")"
  grep -qi c0000135 "$work/missing.err" && fail "wine/run.sh $program: Wine's own error $(cat "$work/missing.err")"
  [ ! -e "$WINEPREFIX" ] || fail "wine/run.sh $program made the Wine prefix for a program it cannot run"
  echo "ok: wine/run.sh $program: exit $want_rc, $(cat "$work/missing.err")"
done
run example.json examples/RcvExample.exe --json --seconds 6
[ "$(cat "$work/example.json.rc")" = 0 ] || fail "RcvExample: exit $(cat "$work/example.json.rc"): $(cat "$work/example.json.err")"
python3 "$here/check_records.py" "$work/example.json" "$work/driver.log" | sed 's/^/  /'
echo "ok: RcvExample (MinGW, from the kit) under wine/run.sh"
# The quote board as built from the kit: its window against the run's records.
run board examples/RcvBoard.exe --seconds 6 --no-box --dump "Z:$work/board.dump" --records "Z:$work/board.records"
[ "$(cat "$work/board.rc")" = 0 ] || fail "RcvBoard: exit $(cat "$work/board.rc"): $(cat "$work/board.err")"
python3 "$here/board_model.py" "$work/board.dump" "$work/board.records" | sed 's/^/  /'
[ "${PIPESTATUS[0]}" = 0 ] || fail "RcvBoard (MinGW, from the kit): its window does not show the run's records"
echo "ok: RcvBoard (MinGW, from the kit) under wine/run.sh"

# What a customer gets wrong, told without any log switch: a station that
# is not a capture (RcvExample gives the stand-in driver's reason), and an
# item in decimal where the tools take the ini's hexadecimal (vxlcap-info
# names the item meant).
printf 'DF 02 49\n' > "$work/notcap.vxc"
printf 'station = 40, 1, capture=%s\n' "$work/notcap.vxc" > "$work/notcap.conf"
rc=0
env -u VXL_DRIVER_LOG VXL_CARD_CONFIG="$work/notcap.conf" wine/run.sh examples/RcvExample.exe --seconds 1 \
  > /dev/null 2> "$work/notcap.err" || rc=$?
reason="note: the card's driver reports: config $work/notcap.conf: capture file Z:$work/notcap.vxc: not a capture file (wrong magic)"
[ "$rc" = 7 ] && tr -d '\r' < "$work/notcap.err" | grep -qF "$reason" ||
  fail "RcvExample on a station that is not a capture: exit $rc: $(tr -d '\r' < "$work/notcap.err")"
echo "ok: RcvExample on a station that is not a capture: exit 7, $reason"
rc=0
env -u VXL_DRIVER_LOG wine/run.sh bin/VxlCap.exe --seconds 2 "Z:$work/air.vxc" > "$work/air.out" 2>&1 || rc=$?
[ "$rc" = 0 ] || fail "VxlCap --seconds 2: exit $rc: $(tail -n 3 "$work/air.out")"
tools/vxlcap-info --records --register 33,2 "$work/air.vxc" > "$work/decimal.json" 2> "$work/decimal.err" ||
  fail "vxlcap-info --records --register 33,2: exit $?: $(cat "$work/decimal.err")"
warning="vxlcap-info: warning: no item 33,2 (hexadecimal) in this capture; decimal 33 is 21,2"
[ "$(head -n1 "$work/decimal.err")" = "$warning" ] || fail "vxlcap-info --register 33,2: $(cat "$work/decimal.err")"
echo "ok: vxlcap-info --register 33,2 (decimal by mistake): $warning"

for build in examples examples/msc examples/clang; do
  for run in RcvMinimal:default RcvMinimal:kind4 RcvBind:default RcvBind:kind4; do
    program="${run%:*}" card="${run#*:}"
    first="card kind 202"
    config=
    if [ $card = kind4 ]; then first="card kind 4, polling"; config=wine/cards/kind4.conf; fi
    # (the examples' own build is run as a customer may type it, without .exe)
    exe="$build/$program.exe"
    [ "$build" = examples ] && exe="$build/$program"
    VXL_CARD_CONFIG="$config" run minimal "$exe" 3
    [ "$(cat "$work/minimal.rc")" = 0 ] && [ "$(head -n1 "$work/minimal")" = "$first" ] ||
      fail "$build/$program.exe, $card card: exit $(cat "$work/minimal.rc"): $(head -n1 "$work/minimal") $(cat "$work/minimal.err")"
    for item in 2,1 3,1 12,2 13,2; do
      grep -q "^$item: 30 bytes$" "$work/minimal" || fail "$build/$program.exe, $card card: no $item records"
    done
    echo "ok: $build/$program.exe, $card card: $(($(wc -l < "$work/minimal") - 1)) records"
  done
done

run poll.out "$work/nowindow/poll.exe"
[ "$(cat "$work/poll.out.rc")" = 0 ] && [ "$(head -n1 "$work/poll.out")" = "card kind 202" ] &&
  [ "$(sed -n 's/^records of 2,1: //p' "$work/poll.out")" -gt 0 ] ||
  fail "polling without a window: exit $(cat "$work/poll.out.rc"): $(cat "$work/poll.out") $(cat "$work/poll.out.err")"
echo "ok: a polling program without a window (InitRcv(NULL, 0)): $(sed -n 2p "$work/poll.out")"

run utf8 examples-utf8/RcvExample.exe --seconds 2
[ "$(cat "$work/utf8.rc")" = 8 ] && grep -q '^error: this program was compiled without GBK string literals' "$work/utf8.err" ||
  fail "RcvExample without GBK literals: exit $(cat "$work/utf8.rc"), $(cat "$work/utf8.err")"
echo "ok: RcvExample built without -fexec-charset=GBK refuses to run (exit 8)"

# The guide's UTF-8 program: the short messages of the broadcast (GBK on the
# air) as UTF-8, from both builds. The texts are those of docs/broadcast.md.
for build in examples-guide examples-guide/clang; do
  run utf8.out "$build/utf8.exe"
  [ "$(cat "$work/utf8.out.rc")" = 0 ] || fail "$build/utf8.exe: exit $(cat "$work/utf8.out.rc"): $(cat "$work/utf8.out.err")"
  grep -qx '上证所：今日全天交易正常进行' "$work/utf8.out" && grep -qx '央行公布本周公开市场操作结果' "$work/utf8.out" ||
    fail "$build/utf8.exe printed no short message in UTF-8: $(head -n 3 "$work/utf8.out")"
  echo "ok: the guide's UTF-8 program ($build/utf8.exe) printed $(wc -l < "$work/utf8.out") short messages in UTF-8"
done
# The Delphi example receives through VxlRcv.dll: ten seconds of polling,
# each record as item and payload size, as RcvMinimal prints them.
run delphi.out "$work/delphi/rcvpoll.exe"
[ "$(cat "$work/delphi.out.rc")" = 0 ] && [ "$(head -n1 "$work/delphi.out")" = "card kind 202" ] ||
  fail "the Delphi example under Wine: exit $(cat "$work/delphi.out.rc"): $(head -n 2 "$work/delphi.out") $(cat "$work/delphi.out.err")"
for item in 2,1 3,1 12,2 13,2; do
  grep -q "^$item: 30 bytes$" "$work/delphi.out" || fail "the Delphi example under Wine: no $item records"
done
echo "ok: the guide's Delphi example for Win32 under wine/run.sh: $(($(wc -l < "$work/delphi.out") - 1)) records"

# Each makefile's clean leaves the directory as it was before its build.
make -s -C examples-guide clean
make -s -C examples-guide -f Makefile.clang clean
diff -r "$work/examples-guide.orig" examples-guide > "$work/clean.diff" ||
  { cat "$work/clean.diff"; fail "make clean and make -f Makefile.clang clean leave files behind"; }
echo "ok: make clean and make -f Makefile.clang clean remove everything the builds made"

# Two runs at once in one prefix, as two terminals would start them: the
# second one starts and ends while the first one receives; both end with
# their statistics, and the private X server goes with the last one.
VXL_DRIVER_LOG="$work/long.driver.log" wine/run.sh examples/RcvExample.exe --seconds 14 \
  > "$work/long.crlf" 2> "$work/long.err" &
long=$!
# The second starts once the first receives: its first record is out (a
# bound, not an estimate: the loop ends as soon as the record is there).
for _ in $(seq 1200); do
  grep -qE '^[0-9:.]+ [0-9A-F]+,[0-9]+ ' "$work/long.crlf" 2>/dev/null && break
  kill -0 "$long" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$long" 2>/dev/null && grep -qE '^[0-9:.]+ [0-9A-F]+,[0-9]+ ' "$work/long.crlf" ||
  fail "two runs: the long one is not receiving: $(tr -d '\r' < "$work/long.crlf" | tail -n 2) $(cat "$work/long.err")"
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

# On its private display (no window manager) the setup program runs in a
# Wine virtual desktop, which draws the captions a bare X server lacks; the
# end of the run ends the program too, not only the desktop.
VXL_DRIVER_LOG="$work/desktop.driver.log" wine/run.sh --seconds 20 bin/Tavcon.exe > "$work/desktop.out" 2>&1 &
desktop_run=$!
found=
for _ in $(seq 90); do
  if { read -r _ display < "$WINEPREFIX/.vxl-xvfb"; } 2>/dev/null &&
    DISPLAY=":$display" xdotool search --name 'Wine desktop' > /dev/null 2>&1 &&
    DISPLAY=":$display" xdotool search --name '参数设置' > /dev/null 2>&1; then
    found=1
    break
  fi
  sleep 0.2
done
wait "$desktop_run" || fail "wine/run.sh --seconds 20 bin/Tavcon.exe: exit $?: $(cat "$work/desktop.out")"
[ -n "$found" ] || fail "headless, the setup program's dialog is not in a Wine virtual desktop"
setup_alive() {
  local environ
  for environ in /proc/[0-9]*/environ; do
    if { tr '\0' '\n' < "$environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
      { tr '\0' ' ' < "${environ%environ}cmdline"; } 2>/dev/null | grep -qi 'tavcon\.exe'; then
      return 0
    fi
  done
  return 1
}
# (a signalled process takes a moment to go)
for _ in $(seq 25); do setup_alive || break; sleep 0.2; done
! setup_alive || fail "the setup program outlived wine/run.sh --seconds 20"
echo "ok: headless, wine/run.sh runs the setup program in a Wine virtual desktop, and ends it after --seconds"
