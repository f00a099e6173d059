#!/usr/bin/env python3
"""The kit's examples/nosdk/ headers against MinGW's and against the .def files.

Writes DIR/nosdkrefs.c, a program that takes the address of every function
that examples/nosdk/*.h declares, for the caller to build with
Makefile.clang (the link fails on a function missing from def/*.def) and to
check against what Windows 95/98 export. Itself it compiles the same
references twice, with clang against nosdk/ and with MinGW against its own
windows.h, and compares the decorated names of the KERNEL32 and USER32
functions (_Name@bytes): a wrong argument type or calling convention in
nosdk/windows.h shows as a different name.

usage: nosdk_check.py KIT DIR
"""
import os
import re
import subprocess
import sys

kit, out = sys.argv[1], sys.argv[2]
nosdk = os.path.join(kit, "examples", "nosdk")
HEADERS = ["windows.h", "stdio.h", "stdlib.h", "string.h", "ctype.h", "time.h"]

system, crt = [], []
for header in HEADERS:
    for line in open(os.path.join(nosdk, header), encoding="utf-8"):
        for f in re.finditer(r"\b(?:WINAPI|__cdecl)\s*\*?\s*(\w+)\s*\(", line):
            (system if header == "windows.h" else crt).append(f.group(1))
if len(system) < 100 or len(crt) < 50:
    sys.exit(f"FAILED: found only {len(system)} system and {len(crt)} C library functions in {nosdk}")

includes = "".join(f"#include <{h}>\n" for h in HEADERS)
refs = includes + '#include "vxlrcv.h"\n\nvoid *volatile table[] = { /* volatile: every entry stays, with its import */\n'
refs += "".join(f"    (void *)&{name},\n" for name in system + crt)
refs += "};\n\nint main(void)\n{\n    unsigned i, missing = 0;\n"
refs += "    for (i = 0; i < sizeof table / sizeof table[0]; ++i)\n        missing += table[i] == 0;\n"
refs += '    printf("%u functions, %u missing\\n", (unsigned)(sizeof table / sizeof table[0]), missing);\n'
refs += "    return missing != 0;\n}\n"
with open(os.path.join(out, "nosdkrefs.c"), "w", encoding="utf-8") as f:
    f.write(refs)

# Only the system functions, for the two compilers' decorations.
sysrefs = os.path.join(out, "sysrefs.c")
with open(sysrefs, "w", encoding="utf-8") as f:
    f.write("#include <windows.h>\nvoid *table[] = {\n" + "".join(f"    (void *)&{n},\n" for n in system) + "};\n")


def undefined(compile_command, nm):
    obj = os.path.join(out, "sysrefs.o")
    subprocess.run(compile_command + [sysrefs, "-o", obj], check=True)
    listing = subprocess.run([nm, "-u", obj], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in listing.split():
        if line == "U":
            continue
        names.add(re.sub(r"^(__imp_)?_", "", line))
    return names


clang = undefined(["clang", "--target=i386-pc-windows-msvc", "-w", "-ffreestanding", "-nostdlibinc", "-I" + nosdk, "-c"],
                  "llvm-nm")
mingw = undefined(["i686-w64-mingw32-gcc-win32", "-w", "-c"], "i686-w64-mingw32-nm")
failures = [f"{n}: MinGW's windows.h makes it {sorted(m for m in mingw if m.split('@')[0] == n.split('@')[0])}"
            for n in sorted(clang - mingw)]
if failures:
    print("FAILED: nosdk/windows.h declares otherwise than MinGW's windows.h:\n  " + "\n  ".join(failures))
    sys.exit(1)
print(f"ok: nosdk/windows.h declares {len(system)} KERNEL32 and USER32 functions as MinGW's windows.h does "
      f"(names with argument bytes); {len(crt)} C library functions")
