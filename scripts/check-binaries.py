#!/usr/bin/env python3
"""Checks that Windows binaries run on every PC of the card's era.

Wine runs the binaries on a modern CPU and ignores the Windows 95 loader's
rules, so only the files themselves show what a 486 or Windows 95 would
refuse. For each binary:

- code: no instruction newer than the i486's (the Pentium's cpuid, rdtsc,
  cmpxchg8b; the Pentium Pro's cmov, fcmov, fcomi, fucomi and multi-byte
  nop 0F 1F; SSE-era instructions) and no MMX or SSE register;
- no TLS directory: Windows 95 fails LoadLibrary of a DLL with one, and
  Windows 9x never calls its callbacks;
- marked for Windows 4.0: operating system and subsystem version;
- the binaries that link no C runtime (named with --no-runtime: a file
  name, or @FILE, a file of them one a line, as cmake/Shipped.cmake writes
  build/<preset>/no-runtime.txt from its ENTRY binaries) import no C
  runtime DLL and have no static constructor, which nothing would call.

Functions are named from the binary's own symbols or, for a stripped
binary, from its unstripped copy (same file name) in the --unstripped
directory; without either, from the nearest export.

usage: check-binaries.py [--unstripped DIR] [--no-runtime NAME|@FILE]... BINARY...
Prints one line per binary; on a fault, one line per fault naming binary,
function and instruction, and exits 1.
"""
import bisect
import os
import re
import struct
import subprocess
import sys

OBJDUMP = os.environ.get("OBJDUMP", "i686-w64-mingw32-objdump")
NM = os.environ.get("NM", "i686-w64-mingw32-nm")

RUNTIME_DLL = re.compile(r"(msvcr|crtdll|ucrtbase|api-ms-win-crt-|libgcc|libstdc\+\+|libwinpthread)", re.I)

# Instructions that the i486 does not have, by mnemonic (objdump's AT&T
# spelling, with or without a size suffix), and what brought them in.
NEWER = [
    (re.compile(r"cmov[a-z]+$"), "Pentium Pro"),
    (re.compile(r"fcmov[a-z]+$"), "Pentium Pro"),
    (re.compile(r"fu?comip?$"), "Pentium Pro"),
    (re.compile(r"(sysenter|sysexit|rdpmc)$"), "Pentium Pro"),
    (re.compile(r"(cpuid|rdtsc|rdmsr|wrmsr|rsm|cmpxchg8b)$"), "Pentium"),
    (re.compile(r"(rdtscp|emms|femms|fxsave|fxrstor|ldmxcsr|stmxcsr|[lms]fence|clflush|movnti|prefetch[a-z0-9]*)$"),
     "MMX/SSE"),
]
# (ud2, the Pentium Pro's defined invalid opcode that GCC emits for traps,
# faults as intended on any CPU: not a fault here.)
SIMD_REGISTER = re.compile(r"%(x|y|z)?mm\d+")
PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF2, 0xF3}


class Pe:
    """The few PE header fields the checks need."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        data = self.data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ/PE file")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        coff = pe + 4
        _, sections, _, _, _, optional_size, self.characteristics = struct.unpack_from("<HHIIIHH", data, coff)
        opt = coff + 20
        magic = struct.unpack_from("<H", data, opt)[0]
        if magic != 0x10B:
            raise ValueError("not a 32-bit image (optional header magic 0x%x)" % magic)
        self.image_base = struct.unpack_from("<I", data, opt + 28)[0]
        self.os_version = struct.unpack_from("<HH", data, opt + 40)
        self.subsystem_version = struct.unpack_from("<HH", data, opt + 48)
        count = struct.unpack_from("<I", data, opt + 92)[0]
        self.directories = [struct.unpack_from("<II", data, opt + 96 + 8 * i) for i in range(min(count, 16))]
        self.sections = []
        table = opt + optional_size
        for i in range(sections):
            name, vsize, rva, raw_size, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode("latin-1"), rva, max(vsize, raw_size), raw, raw_size))

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def offset(self, rva):
        for _, start, size, raw, raw_size in self.sections:
            if start <= rva < start + size and rva - start < raw_size:
                return raw + rva - start
        raise ValueError("RVA 0x%x outside the file" % rva)

    def string(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("latin-1")

    def u32(self, rva):
        return struct.unpack_from("<I", self.data, self.offset(rva))[0]

    def section_bytes(self, name):
        for n, _, _, raw, raw_size in self.sections:
            if n == name:
                return self.data[raw:raw + raw_size]
        return None

    def imported_dlls(self):
        rva, size = self.directory(1)
        dlls = []
        while rva and size:
            lookup, _, _, name, thunks = struct.unpack_from("<IIIII", self.data, self.offset(rva))
            if not (lookup or name or thunks):
                break
            dlls.append(self.string(name))
            rva += 20
        return dlls

    def tls_callbacks(self):
        """The TLS directory's callback addresses (VAs), or None without one."""
        rva, size = self.directory(9)
        if not rva and not size:
            return None
        callbacks = []
        try:
            table = struct.unpack_from("<IIIIII", self.data, self.offset(rva))[3]
            while table:
                va = self.u32(table - self.image_base)
                if not va:
                    break
                callbacks.append(va)
                table += 4
        except (ValueError, struct.error):
            pass
        return callbacks

    def exports(self):
        """(VA, name) of the export table's named entries."""
        rva, size = self.directory(0)
        if not rva:
            return []
        fields = struct.unpack_from("<IIHHIIIIIII", self.data, self.offset(rva))
        base, functions, names, function_table, name_table, ordinal_table = (
            fields[5], fields[6], fields[7], fields[8], fields[9], fields[10])
        result = []
        for i in range(names):
            name = self.string(self.u32(name_table + 4 * i))
            ordinal = struct.unpack_from("<H", self.data, self.offset(ordinal_table + 2 * i))[0]
            result.append((self.image_base + self.u32(function_table + 4 * ordinal), name))
        return result


class Names:
    """Maps an address to the function that holds it."""

    def __init__(self, binary, pe, unstripped_dir):
        self.symbols = []
        self.note = ""
        self.ctor_list = None
        self._starts = None
        source = self._symbol_file(binary, pe, unstripped_dir)
        if source:
            self._read_nm(source)
        else:
            self.symbols = sorted(pe.exports())
            self.note = " (no symbols: names from the export table)"

    def _symbol_file(self, binary, pe, unstripped_dir):
        if self._has_symbols(binary):
            return binary
        if not unstripped_dir:
            return None
        wanted = os.path.basename(binary).lower()
        for entry in os.listdir(unstripped_dir):
            if entry.lower() == wanted:
                copy = os.path.join(unstripped_dir, entry)
                if Pe(copy).section_bytes(".text") == pe.section_bytes(".text"):
                    return copy
                self.note = " (the unstripped copy's code differs: names from the export table)"
                return None
        return None

    @staticmethod
    def _has_symbols(path):
        out = subprocess.run([NM, path], capture_output=True, text=True)
        return out.returncode == 0 and out.stdout.strip() != ""

    def _read_nm(self, path):
        out = subprocess.run([NM, "-n", "-C", path], check=True, capture_output=True, text=True).stdout
        raw = subprocess.run([NM, "-n", path], check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            parts = line.split(None, 2)
            # Section symbols (".text") mark code whose object file kept no
            # function names: they end the function before them.
            if len(parts) == 3 and parts[1] in "tT":
                self.symbols.append((int(parts[0], 16), parts[2]))
        lists = {}
        for line in raw.splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[2] in ("___CTOR_LIST__", "___DTOR_LIST__"):
                lists[parts[2]] = int(parts[0], 16)
        self.ctor_list = lists.get("___CTOR_LIST__")

    def _find(self, address):
        """The last symbol at or below address, and the last function name there."""
        if self._starts is None:
            self.symbols.sort(key=lambda symbol: symbol[0])
            self._starts = [start for start, _ in self.symbols]
        i = bisect.bisect_right(self._starts, address) - 1
        if i < 0:
            return None, None
        best = self.symbols[i]
        named = next((name for _, name in reversed(self.symbols[:i + 1]) if not name.startswith(".")), None)
        return best, named

    def name(self, address):
        """The symbol at address, or symbol+offset."""
        best, named = self._find(address)
        if best is None or best[1].startswith("."):
            return "0x%x" % address
        return best[1] if best[0] == address else "%s+0x%x" % (best[1], address - best[0])

    def function(self, address):
        """The function that holds address."""
        best, named = self._find(address)
        if best is None:
            return "code without a symbol"
        if best[1].startswith("."):
            return "code without a symbol after %s" % named if named else "code without a symbol"
        return best[1]


def static_constructors(pe, names):
    """The functions in the constructor list (-1, entries..., 0), as names."""
    start = names.ctor_list
    if start is None:
        return []
    found = []
    rva = start - pe.image_base + 4
    try:
        for _ in range(1000):
            va = pe.u32(rva)
            if va == 0:
                break
            found.append(names.name(va))
            rva += 4
    except (ValueError, struct.error):
        pass
    return found


def newer_instructions(binary):
    """(address, mnemonic and operands, why) of every instruction the i486 lacks."""
    dump = subprocess.run([OBJDUMP, "-d", "--insn-width=16", binary], check=True, capture_output=True,
                          text=True).stdout
    found = []
    for line in dump.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\t([0-9a-f ]+)\t(.*)$", line)
        if not m:
            continue
        text = m.group(3).strip()
        code = [int(b, 16) for b in m.group(2).split()]
        words = text.split()
        # Prefixes that objdump writes as words of their own.
        while words and words[0] in ("lock", "rep", "repz", "repnz", "repe", "repne", "data16", "data32",
                                     "addr16", "cs", "ds", "es", "ss", "fs", "gs", "notrack", "bnd"):
            words = words[1:]
        mnemonic = words[0] if words else ""
        why = None
        for pattern, era in NEWER:
            if pattern.match(mnemonic):
                why = "a %s instruction" % era
                break
        if why is None:
            i = 0
            while i < len(code) and code[i] in PREFIXES:
                i += 1
            if code[i:i + 2] == [0x0F, 0x1F]:
                why = "a multi-byte nop (0F 1F), a Pentium Pro instruction"
            elif SIMD_REGISTER.search(text):
                why = "an MMX/SSE register"
        if why:
            found.append((int(m.group(1), 16), re.sub(r"\s+", " ", text), why))
    return found


def check(binary, unstripped_dir, no_runtime):
    name = os.path.basename(binary)
    faults = []
    try:
        pe = Pe(binary)
    except (OSError, ValueError, struct.error) as e:
        return ["%s: cannot read: %s" % (name, e)], "", ""
    names = Names(binary, pe, unstripped_dir)

    by_function = {}
    for address, text, why in newer_instructions(binary):
        by_function.setdefault((names.function(address), why), []).append((address, text))
    for (function, why), hits in sorted(by_function.items(), key=lambda item: item[1][0][0]):
        shown = ", ".join("%s at 0x%x" % (text, address) for address, text in hits[:3])
        more = " and %d more" % (len(hits) - 3) if len(hits) > 3 else ""
        faults.append("%s: %s: %s: %s%s" % (name, function, why, shown, more))

    callbacks = pe.tls_callbacks()
    if callbacks is not None:
        rva = pe.directory(9)[0]
        called = ", ".join(names.name(va) for va in callbacks) or "none"
        faults.append("%s: has a TLS directory (RVA 0x%x; callbacks: %s), which Windows 95 refuses" % (name, rva, called))

    for what, version in (("operating system", pe.os_version), ("subsystem", pe.subsystem_version)):
        if version != (4, 0):
            faults.append("%s: %s version %d.%d, not 4.0" % (name, what, version[0], version[1]))

    dlls = pe.imported_dlls()
    if name.lower() in no_runtime:
        for dll in dlls:
            if RUNTIME_DLL.match(dll):
                faults.append("%s: imports the C runtime DLL %s" % (name, dll))
        for function in static_constructors(pe, names):
            faults.append("%s: static constructor %s, which nothing calls without the C runtime" % (name, function))

    summary = "%s: i486 code, no TLS directory, Windows 4.0; imports %s%s" % (
        name, ", ".join(sorted(dlls, key=str.lower)) or "nothing",
        ", no C runtime" if name.lower() in no_runtime else "")
    return faults, summary, names.note


def main(argv):
    args = argv[1:]
    unstripped_dir = None
    no_runtime = set()
    binaries = []
    while args:
        arg = args.pop(0)
        if arg == "--unstripped" and args:
            unstripped_dir = args.pop(0)
        elif arg == "--no-runtime" and args:
            name = args.pop(0)
            if name.startswith("@"):
                with open(name[1:]) as f:
                    names = [line.strip() for line in f if line.strip()]
            else:
                names = [name]
            no_runtime.update(os.path.basename(n).lower() for n in names)
        else:
            binaries.append(arg)
    if not binaries:
        print(__doc__.strip().split("\n\n")[-1], file=sys.stderr)
        return 2
    if unstripped_dir and not os.path.isdir(unstripped_dir):
        print("check-binaries.py: no directory %s" % unstripped_dir, file=sys.stderr)
        return 2
    failed = False
    for binary in binaries:
        faults, summary, note = check(binary, unstripped_dir, no_runtime)
        for line in faults:
            print(line)
        if faults:
            failed = True
            if note:
                print("%s:%s" % (os.path.basename(binary), note))
        else:
            print(summary + note)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
