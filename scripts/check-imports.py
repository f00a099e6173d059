#!/usr/bin/env python3
"""Checks that Windows binaries import only what Windows 95/98 provide.

Every imported function must be in scripts/win9x-exports.txt under its DLL
(KERNEL32, USER32, GDI32, COMCTL32, ADVAPI32 of Windows 95, MSVCRT of
Windows 98), or be an export of our own VxlRcv.dll (receiver/dll/vxlrcv.def);
and the binary must be marked for Windows 4.0 or lower (subsystem version),
which is all the Windows 95/98 loader accepts.
The Windows 98 loader refuses a program that imports anything else, while Wine
loads it happily, so only the import table tells.

usage: check-imports.py [--list FILE] BINARY... | @SHIPPED
@SHIPPED: the binaries named in that file, one path a line (the build's
shipped.txt, which cmake/Shipped.cmake writes).
Prints one line per binary; on a fault, one line per offending import naming
binary, DLL and function, and exits 1.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe_image import Pe, def_exports  # noqa: E402  (the checks' one PE reader)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIST_NAME = "scripts/win9x-exports.txt"


def read_allowed(path):
    allowed = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            m = re.fullmatch(r"\[(.+)\]", line)
            if m:
                current = allowed.setdefault(m.group(1).lower(), set())
            elif current is None:
                raise SystemExit(f"{path}: a function before the first [DLL] line: {line}")
            else:
                current.add(line.split()[-1])
    return allowed


def own_exports():
    _, entries = def_exports(os.path.join(ROOT, "receiver/dll/vxlrcv.def"))
    return {"vxlrcv.dll": {name for _, name in entries}}


def read_binary(binary):
    """The subsystem version's major number, and the (dll, function) pairs of
    the import table; function is '#N' for an import by ordinal."""
    pe = Pe(binary)
    return pe.subsystem_version[0], pe.imports()


def main(argv):
    list_path = os.path.join(ROOT, LIST_NAME)
    if len(argv) > 2 and argv[1] == "--list":
        list_path = argv[2]
        argv = argv[2:]
    binaries = []
    for arg in argv[1:]:
        if arg.startswith("@"):
            with open(arg[1:], encoding="utf-8") as f:
                binaries += [line.strip() for line in f if line.strip()]
        else:
            binaries.append(arg)
    if not binaries:
        print(__doc__.strip().split("\n\n")[2], file=sys.stderr)
        return 2
    allowed = read_allowed(list_path)
    allowed.update(own_exports())
    failed = False
    for binary in binaries:
        name = os.path.basename(binary)
        subsystem, pairs = read_binary(binary)
        bad = [(d, f) for d, f in pairs if f not in allowed.get(d.lower(), ())]
        if subsystem is None or subsystem > 4:
            print(f"{name}: marked for Windows {subsystem}.x (subsystem version); Windows 95/98 load 4.x at most")
            failed = True
        for dll, function in bad:
            if dll.lower() in allowed:
                print(f"{name}: imports {function} from {dll}, not in the Windows 95/98 baseline ({LIST_NAME})")
            else:
                print(f"{name}: imports {function} from {dll}, a DLL outside the Windows 95/98 baseline")
        if bad:
            failed = True
        elif subsystem is not None and subsystem <= 4:
            dlls = sorted({d for d, _ in pairs}, key=str.lower)
            print(f"{name}: {len(pairs)} imported functions from {', '.join(dlls)}, all in the Windows 95/98 baseline")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
