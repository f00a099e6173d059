#!/usr/bin/env python3
"""wine_output.py on captured stderr with Wine's lines mixed in: what stays
is exactly our program's own lines, and a fault inside one of our images
stays too. The image is a bare PE header at base 0x10000000, 0x8000 long."""
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

here = Path(__file__).resolve().parent
CRASH_REPORT = [
    "Unhandled exception: page fault on read access to 0x00000000 in 32-bit code (0x7bc4a1b2).",
    "Register dump:",
    " CS:0023 SS:002b DS:002b ES:002b FS:0063 GS:006b",
    " EIP:7bc4a1b2 ESP:0031fd20 EBP:0031fd48 EFLAGS:00010246(  R- --  I  Z- -P- )",
    "Stack dump:",
    "0x0031fd20:  00000000 00000000 00000000 00000000",
    "Backtrace:",
    "=>0 0x7bc4a1b2 in ntdll (+0x4a1b2) (0x0031fd48)",
    "Modules:",
    "Module\tAddress\t\t\tDebug info\tName (12 modules)",
    "PE\t  400000-  42a000\tDeferred        explorer",
    "Threads:",
    "process  tid      prio (all id:s are in hex)",
    "00000038 explorer.exe",
    "System information:",
    "    Wine build: wine-8.0 (Debian 8.0~repack-4)",
    "    Platform: i386",
]
# (name, stderr lines, what must remain)
CASES = [
    ("our lines only", ["usage: VxlCap [--seconds N] FILE", "second line"],
     ["usage: VxlCap [--seconds N] FILE", "second line"]),
    ("debug channels", ["0024:fixme:ntdll:NtQuerySystemInformation info_class 0x5 stub",
                        "err:winediag:nodrv_CreateWindow Application tried to create a window",
                        "error: bad configuration: magazine 8 is above 7",
                        "0030:warn:seh:dispatch_exception ignored"],
     ["error: bad configuration: magazine 8 is above 7"]),
    ("the X server gone", ["error: no receiver card answered at port 2E0",
                           "X connection to :12 broken (explicit kill or server shutdown)."],
     ["error: no receiver card answered at port 2E0"]),
    ("the X server gone under a Wine client", ["error: Tavcon6.dll has no export InitRcv",
                                               "wine client error:fc: X connection to :9 broken (explicit kill or "
                                               "server shutdown)."],
     ["error: Tavcon6.dll has no export InitRcv"]),
    ("a fault in Wine's own process, its report and then ours",
     ["wine: Unhandled page fault on read access to 00000000 at address 7BC4A1B2 (thread 0038), starting debugger..."]
     + CRASH_REPORT + ["usage: VxlCap [--seconds N] FILE"],
     ["usage: VxlCap [--seconds N] FILE"]),
    ("a fault in our image stays",
     ["wine: Unhandled page fault on read access to 00000000 at address 10001234 (thread 0024), starting debugger..."],
     ["wine: Unhandled page fault on read access to 00000000 at address 10001234 (thread 0024), starting debugger..."]),
    ("just past our image is not ours",
     ["wine: Unhandled page fault on write access to 00000004 at address 10008000 (thread 0024), starting debugger...",
      "error: x"], ["error: x"]),
    ("carriage returns", ["error: cannot create Z:/a.vxc (3)\r"], ["error: cannot create Z:/a.vxc (3)"]),
    ("GBK bytes pass unchanged", [b"\xd0\xc5\xcf\xa2\xc0\xe0 1".decode("utf-8", "surrogateescape")],
     [b"\xd0\xc5\xcf\xa2\xc0\xe0 1".decode("utf-8", "surrogateescape")]),
]


def pe_header(base, size):
    data = bytearray(0x200)
    data[0:2] = b"MZ"
    struct.pack_into("<I", data, 0x3C, 0x80)
    data[0x80:0x84] = b"PE\0\0"
    optional = 0x80 + 24
    struct.pack_into("<H", data, optional, 0x10B)
    struct.pack_into("<I", data, optional + 28, base)
    struct.pack_into("<I", data, optional + 56, size)
    return bytes(data)


failed = 0
with tempfile.TemporaryDirectory() as tmp:
    images = Path(tmp, "bin")
    images.mkdir()
    (images / "VxlCap.exe").write_bytes(pe_header(0x10000000, 0x8000))
    (images / "notes.txt").write_bytes(b"not an image")
    for name, lines, expected in CASES:
        err = Path(tmp, "err")
        err.write_bytes("\n".join(lines).encode("utf-8", "surrogateescape") + b"\n")
        got = subprocess.run([sys.executable, str(here / "wine_output.py"), str(err), str(images)],
                             capture_output=True, check=True).stdout
        got = got.decode("utf-8", "surrogateescape").splitlines()
        if got != expected:
            print(f"FAILED: {name}: {got!r}, expected {expected!r}")
            failed = 1
        else:
            print(f"ok: {name}")
sys.exit(failed)
