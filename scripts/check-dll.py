#!/usr/bin/env python3
"""Checks a shipped receiver DLL: its export table names itself VxlRcv.dll
and holds exactly the exports its .def file lists (receiver/dll/vxlrcv.def
for VxlRcv.dll, tavcon6.def for Tavcon6.dll, receiver/net/vxlrcv_net.def
for the network build net/VxlRcv.dll), at their ordinals; it imports from
Windows system DLLs only (the network build Winsock 1.1's WSOCK32.DLL as
well, no other); it is marked for Windows 4.0. Read with the
checks' PE reader (scripts/pe_image.py).

  scripts/check-dll.py DLL
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe_image import Pe, def_exports  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEF_FILES = {"vxlrcv.dll": "receiver/dll/vxlrcv.def", "tavcon6.dll": "receiver/dll/tavcon6.def"}
NET_DEF = "receiver/net/vxlrcv_net.def"
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll"}


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    dll = argv[1]
    base = os.path.basename(dll)
    if base.lower() not in DEF_FILES:
        print(f"unknown DLL {dll}")
        return 2
    net = base.lower() == "vxlrcv.dll" and os.path.basename(os.path.dirname(os.path.abspath(dll))) == "net"
    def_file = NET_DEF if net else DEF_FILES[base.lower()]
    library, expected = def_exports(os.path.join(ROOT, def_file))
    pe = Pe(dll)
    name, got = pe.export_table()
    failures = []
    if name != library:
        failures.append(f"DLL name is '{name}', not {library}")
    if got != expected:
        failures.append("export table differs from " + def_file + ":")
        for ordinal, function in sorted(set(expected) - set(got)):
            failures.append(f"  missing {ordinal} {function}")
        for ordinal, function in sorted(set(got) - set(expected)):
            failures.append(f"  extra   {ordinal} {function}")
    allowed = SYSTEM_DLLS | ({"wsock32.dll"} if net else set())
    for imported in sorted({d.lower() for d in pe.imported_dlls()} - allowed):
        failures.append(f"imports from a non-system DLL: {imported}")
    for field, (major, _) in (("MajorOperatingSystemVersion", pe.os_version),
                              ("MajorSubsystemVersion", pe.subsystem_version)):
        if major != 4:
            failures.append(f"{field} is {major}, not 4")
    for line in failures:
        print(line)
    if not failures:
        print(f"{base}: export table, imports and version marks as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
