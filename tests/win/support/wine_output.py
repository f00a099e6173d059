#!/usr/bin/env python3
"""Prints a Windows program's output as captured under Wine without Wine's
own lines, so that a test compares what our program wrote and nothing else.

    wine_output.py FILE [DIR...]

Wine's own lines: its debug channels ("fixme:", "err:", "warn:", "trace:",
with or without a thread number in front), the X server going away at the
end of a run ("X connection to :N broken ..."), and an unhandled exception
at an address outside the images (EXE, DLL, VXD) in the DIRs, with the
crash report that Wine's debugger prints after it. Those come from Wine's
own processes (explorer, services), which inherit the first program's
stderr. A fault inside one of our images stays in the output. Carriage
returns are dropped.
"""
import re
import struct
import sys
from pathlib import Path

CHANNEL = re.compile(r"^(?:[0-9a-f]{4}:)?(?:fixme|err|warn|trace):")
X_GONE = re.compile(r"^(?:wine client error:[0-9a-f]+: )?X connection to \S+ broken|^X Error of failed request|^  (?:Major|Minor) opcode|"
                    r"^  (?:Resource id|Serial number|Current serial number)")
FAULT = re.compile(r"^wine: Unhandled .* at address (?:0x)?([0-9A-Fa-f]+)")
# What Wine's debugger prints after the fault line.
REPORT = re.compile(r"^(?:Unhandled exception:|Register dump:|Stack dump:|Backtrace:|Modules:|Module\s|"
                    r"Threads:|process\s+tid|System information:|0x[0-9a-f]+|[0-9a-f]{8}\s|=>|ELF\s|PE\s|DLL\s|\s)")


def images(dirs):
    """(base, end) of every PE image in the directories, at its preferred base."""
    ranges = []
    for d in dirs:
        for path in Path(d).glob("*"):
            if path.suffix.lower() not in (".exe", ".dll", ".vxd") or not path.is_file():
                continue
            try:
                data = path.read_bytes()[:4096]
                pe = struct.unpack_from("<I", data, 0x3C)[0]
                if data[pe:pe + 4] != b"PE\0\0":
                    continue
                optional = pe + 24
                base = struct.unpack_from("<I", data, optional + 28)[0]
                size = struct.unpack_from("<I", data, optional + 56)[0]
                ranges.append((base, base + size))
            except (OSError, struct.error):
                continue
    return ranges


def own_lines(lines, ranges):
    in_report = False
    for line in lines:
        line = line.rstrip("\r\n").replace("\r", "")
        if in_report:
            if REPORT.match(line) or not line:
                continue
            in_report = False
        fault = FAULT.match(line)
        if fault:
            address = int(fault.group(1), 16)
            if not any(lo <= address < hi for lo, hi in ranges):
                in_report = True
                continue
        if CHANNEL.match(line) or X_GONE.match(line):
            continue
        yield line


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: wine_output.py FILE [DIR...]")
    with open(sys.argv[1], encoding="utf-8", errors="surrogateescape") as f:
        lines = f.readlines()
    try:
        for line in own_lines(lines, images(sys.argv[2:])):
            sys.stdout.write(line + "\n")
        sys.stdout.flush()
    except BrokenPipeError:
        # The reader took what it wanted (head -n1).
        sys.stdout = None


if __name__ == "__main__":
    sys.stdout.reconfigure(errors="surrogateescape")
    main()
