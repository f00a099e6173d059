#!/usr/bin/env python3
"""Checks that Windows binaries run on every PC of the card's era.

Wine runs the binaries on a modern CPU and ignores the Windows 95 loader's
rules, so only the files themselves show what a 486 or Windows 95 would
refuse. For each binary:

- code: every instruction is one of the i486's, an allow list: the 386's
  integer and system instructions with the 486's bswap, xadd, cmpxchg,
  invd, wbinvd and invlpg, and the x87 instructions of the 387 (Intel, i486
  Microprocessor Programmer's Reference Manual, 1990: the instruction set
  reference and the opcode map; the 387's set, which the i486's on-chip
  unit has, as in Intel's 80387 Programmer's Reference Manual, 1987).
  Anything else is a fault: the Pentium's cpuid, rdtsc, cmpxchg8b, rdmsr;
  the Pentium Pro's cmov, fcmov, fcomi, fucomi, sysenter and multi-byte nop
  0F 1F; MMX, SSE and later (fisttp, popcnt, lzcnt, movbe, crc32, rdrand,
  xgetbv, endbr32, ...); undocumented forms (ffreep, salc, the x87 aliases);
  a register the i486 lacks (MMX/SSE registers, cr4); a two-byte opcode
  outside the i486's map; bytes objdump cannot decode. ud2, the defined
  invalid opcode that GCC emits for a trap, passes: it faults on every CPU,
  as meant. Mnemonics are objdump's AT&T spellings, read with their size
  suffixes (movl, fildll) and prefixes (lock, rep, segment, data16);
  -M suffix is not used, as it renames instructions (calll, retl).
  Data in the code is told from instructions: the linker's constructor and
  destructor lists (by their symbols, or for a binary without any, as the
  last words of .text), the jump tables that an instruction indexes in the
  code (GCC's and those of hand-written assembly; decoding starts again
  after each), and padding at the end of the stretch before a symbol;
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
Prints one line per binary; on a fault, one line per fault (for code: one
per instruction, naming binary, function, address and instruction), and
exits 1.
"""
import bisect
import os
import re
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe_image import Pe  # noqa: E402  (the checks' one PE reader)

OBJDUMP = os.environ.get("OBJDUMP", "i686-w64-mingw32-objdump")
NM = os.environ.get("NM", "i686-w64-mingw32-nm")

RUNTIME_DLL = re.compile(r"(msvcr|crtdll|ucrtbase|api-ms-win-crt-|libgcc|libstdc\+\+|libwinpthread)", re.I)

# The i486's instruction set, as its programmer's reference manual lists it
# (the 386's integer and system instructions and the 486's bswap, xadd,
# cmpxchg, invd, wbinvd, invlpg), in objdump's AT&T spelling. Mnemonics that
# objdump may print with an operand size suffix (b, w, l):
SIZED = set("""
    aaa aad aam aas adc add and arpl bound bsf bsr bswap bt btc btr bts call
    clc cld cli clts cmc cmp cmps cmpxchg daa das dec div enter hlt idiv imul
    in inc ins int int3 into invd invlpg iret jmp lahf lar lcall lds lea leave
    les lfs lgdt lgs lidt ljmp lldt lmsw lods loop loope loopne loopz loopnz
    lret lsl lss ltr mov movs mul neg not or out outs pop popa popf push pusha
    pushf rcl rcr ret rol ror sahf sal sar sbb scas sgdt shl shld shr shrd sidt
    sldt smsw stc std sti stos str sub test verr verw wait wbinvd xadd xchg xlat
    xlatb xor
""".split())
# Mnemonics objdump prints as they are: the sign and zero extensions, the
# conversions (cbw, cwde, cwd, cdq), the conditional jumps and sets, nop
# (0x90 alone: the multi-byte nop 0F 1F came with the Pentium Pro), and ud2,
# the defined invalid opcode that GCC emits for a trap: it faults on every
# CPU, the 486 too, as intended.
CONDITIONS = "o no b c nae ae nb nc e z ne nz be na a nbe s ns p pe np po l nge ge nl le ng g nle".split()
EXACT = set("movzbw movzbl movzwl movsbw movsbl movswl cbtw cwtl cwtd cltd jcxz jecxz nop fwait ud2".split())
EXACT |= {"j" + c for c in CONDITIONS} | {"set" + c for c in CONDITIONS}
# The x87 instructions of the 387 (the i486's on-chip unit has the same set),
# with the suffixes objdump adds for the memory operand's size (s, l, t, ll).
# Not in it: fcomi, fucomi, fcmov (Pentium Pro), fisttp (SSE3), ffreep and
# the other undocumented aliases.
X87 = set("""
    f2xm1 fabs fadd faddp fbld fbstp fchs fclex fnclex fcom fcomp fcompp fcos
    fdecstp fdiv fdivp fdivr fdivrp ffree fiadd ficom ficomp fidiv fidivr fild
    fimul fincstp finit fninit fist fistp fisub fisubr fld fld1 fldcw fldenv
    fldl2e fldl2t fldlg2 fldln2 fldpi fldz fmul fmulp fnop fpatan fprem fprem1
    fptan frndint frstor fsave fnsave fscale fsin fsincos fsqrt fst fstcw
    fnstcw fstenv fnstenv fstp fstsw fnstsw fsub fsubp fsubr fsubrp ftst fucom
    fucomp fucompp fwait fxam fxch fxtract fyl2x fyl2xp1
""".split())
# Prefixes that objdump writes as words of their own; all have their
# meaning on the 486 (notrack is a ds override, an indirect branch's).
PREFIX_WORDS = {"lock", "rep", "repz", "repnz", "repe", "repne", "data16", "data32", "addr16", "addr32",
                "cs", "ds", "es", "ss", "fs", "gs", "notrack"}
PREFIX_BYTES = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3}
# The registers: general, segment, x87 stack, the 486's control (cr0, cr2,
# cr3), debug and test registers (tr3..tr7), and objdump's %eiz ("no index").
REGISTERS = set("""
    eax ebx ecx edx esi edi ebp esp ax bx cx dx si di bp sp al bl cl dl ah bh
    ch dh es cs ss ds fs gs st cr0 cr2 cr3 db0 db1 db2 db3 db4 db5 db6 db7 tr3
    tr4 tr5 tr6 tr7 eiz
""".split())
# The two-byte opcodes (0F xx) of the i486's opcode map, ud2 (0F 0B) added.
TWO_BYTE = ({0x00, 0x01, 0x02, 0x03, 0x06, 0x08, 0x09, 0x0B, 0x20, 0x21, 0x22, 0x23, 0x24, 0x26,
             0xA0, 0xA1, 0xA3, 0xA4, 0xA5, 0xA8, 0xA9, 0xAB, 0xAC, 0xAD, 0xAF,
             0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1}
            | set(range(0x80, 0xA0)) | set(range(0xC8, 0xD0)))
# The symbols of the MinGW linker script's constructor and destructor lists
# in .text: -1, the functions, 0.
LIST_SYMBOLS = ("___CTOR_LIST__", "__CTOR_LIST__", "___DTOR_LIST__", "__DTOR_LIST__")


def i486_mnemonic(mnemonic, operands):
    """Whether objdump's mnemonic is an instruction of the i486."""
    mnemonic = re.sub(r",p[tn]$", "", mnemonic)  # a conditional jump's hint prefix
    if mnemonic in EXACT:
        return mnemonic != "nop" or not operands
    for suffix in ("", "b", "w", "l"):
        if mnemonic.endswith(suffix) and mnemonic[:len(mnemonic) - len(suffix)] in SIZED:
            return True
    for suffix in ("", "s", "l", "t", "ll"):
        if mnemonic.endswith(suffix) and mnemonic[:len(mnemonic) - len(suffix)] in X87:
            return True
    return False


def fault(code, text):
    """Why the instruction (its bytes, objdump's text) is not the i486's, or None."""
    words = text.split()
    while words and words[0] in PREFIX_WORDS:
        words = words[1:]
    if not words:
        return None
    mnemonic, operands = words[0], " ".join(words[1:])
    if mnemonic in ("(bad)", ".byte") or mnemonic.startswith("."):
        return "not an instruction"
    if not i486_mnemonic(mnemonic, operands):
        return "not an i486 instruction"
    lacking = sorted(set(re.findall(r"%([a-z][a-z0-9]*)", operands)) - REGISTERS)
    if lacking:
        return "a register the i486 lacks (%s)" % ", ".join("%" + r for r in lacking)
    i = 0
    while i < len(code) and code[i] in PREFIX_BYTES:
        i += 1
    if i + 1 < len(code) and code[i] == 0x0F and code[i + 1] not in TWO_BYTE:
        return "opcode 0F %02X, which the i486 lacks" % code[i + 1]
    return None


class Names:
    """Maps an address to the function that holds it."""

    def __init__(self, binary, pe, unstripped_dir):
        self.symbols = []
        self.note = ""
        self.ctor_list = None
        self.lists = []  # addresses of the constructor and destructor lists
        self.data_sections = []  # addresses of data sections that the linker put into the code
        self._starts = None
        source = self._symbol_file(binary, pe, unstripped_dir)
        self.source = source or binary  # the file to disassemble: the same code, with its symbols
        self.from_symbols = bool(source)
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
        # A binary in a folder of its own (net/VxlRcv.dll) has its copy in
        # a folder of that name.
        own = os.path.join(unstripped_dir, os.path.basename(os.path.dirname(os.path.abspath(binary))))
        if os.path.isdir(own) and os.path.abspath(own) != os.path.abspath(unstripped_dir):
            unstripped_dir = own
        for entry in os.listdir(unstripped_dir):
            if entry.lower() == wanted:
                copy = os.path.join(unstripped_dir, entry)
                if Pe(copy).code_bytes() == pe.code_bytes():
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
            # function names: they end the function before them. Others
            # (".gcc_except_table", ".ctors") mark data.
            if len(parts) == 3 and parts[1] in "tT":
                self.symbols.append((int(parts[0], 16), parts[2]))
                if parts[2].startswith(".") and not parts[2].startswith(".text"):
                    self.data_sections.append(int(parts[0], 16))
        lists = {}
        for line in raw.splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[2] in LIST_SYMBOLS:
                lists[parts[2]] = int(parts[0], 16)
        self.ctor_list = lists.get("___CTOR_LIST__")
        self.lists = sorted(set(lists.values()))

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

    def bounds(self, address, section):
        """(start, end) of the stretch between the symbols around address, within its section."""
        self._find(address)
        i = bisect.bisect_right(self._starts, address)
        start = self._starts[i - 1] if i > 0 and self._starts[i - 1] >= section[0] else section[0]
        end = self._starts[i] if i < len(self._starts) and self._starts[i] < section[1] else section[1]
        return start, end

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


def disassemble(path, start=None, stop=None):
    """{address: (bytes, text)} of objdump's disassembly of the code sections,
    or of [start, stop). Zeros decoded too (-z), not skipped."""
    command = [OBJDUMP, "-d", "-z", "--insn-width=16"]
    if start is not None:
        command += ["--start-address=0x%x" % start, "--stop-address=0x%x" % stop]
    dump = subprocess.run(command + [path], check=True, capture_output=True, text=True).stdout
    found = {}
    for line in dump.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\t([0-9a-f ]+)\t(.*)$", line)
        if m:
            found[int(m.group(1), 16)] = ([int(b, 16) for b in m.group(2).split()], m.group(3).strip())
    return found


def list_extent(pe, start, section):
    """The end of a constructor or destructor list at start: -1, entries, 0."""
    at = start
    while at + 4 <= section[1]:
        at += 4
        if at > start + 4 and pe.u32(at - 4 - pe.image_base) == 0:
            break
    return at


def lists_at_end(pe):
    """The constructor and destructor lists of a binary without symbols: the
    linker script puts them last in .text, each -1, code addresses, 0."""
    for section in pe.code:
        words = []
        at = section[1] - 4
        while at >= section[0] and len(words) < 2:
            if pe.u32(at - pe.image_base) != 0:
                break
            end = at + 4
            at -= 4
            while at >= section[0] and pe.code_section(pe.u32(at - pe.image_base)) is not None:
                at -= 4
            if at < section[0] or pe.u32(at - pe.image_base) != 0xFFFFFFFF:
                break
            words.append((at, end))
            at -= 4
        if len(words) == 2:
            return words
    return []


def table_extent(pe, start, bounds):
    """The end of a jump table at start, whose entries are addresses within
    bounds (the code that jumps through it): it ends at the first word that
    is none, at the first address it jumps to or at the end of bounds."""
    at, limit = start, bounds[1]
    while at + 4 <= limit:
        target = pe.u32(at - pe.image_base)
        if not bounds[0] <= target < bounds[1]:
            break
        if target > start:
            limit = min(limit, target)
        at += 4
    return at if at <= limit else limit


def foreign_instructions(pe, names):
    """(address, text, why) of every instruction of the code that the i486
    does not have; the number of instructions read, of jump tables and of
    lists left out. Data in the code is left out: the constructor and
    destructor lists, the data sections that the linker put there (exception
    tables of C++ code), the jump tables that an instruction indexes
    (ADDRESS(,%reg,4) with the address in the code: GCC's switch tables and
    those of hand-written assembly); decoding goes on after each. So is the
    padding of zeros, nops and int3 at the end of a stretch between symbols,
    which objdump may cut short."""
    code = disassemble(names.source)
    data = []  # (start, end) of data in the code
    jump_tables = 0
    if names.lists:
        for start in names.lists:
            section = pe.code_section(start)
            if section:
                data.append((start, list_extent(pe, start, section)))
    elif not names.from_symbols:
        data += lists_at_end(pe)
    lists = len(data)
    for start in names.data_sections:
        section = pe.code_section(start)
        if section:
            data.append((start, names.bounds(start, section)[1]))
    done = set()
    while True:
        tables = []
        for address, (raw, text) in code.items():
            if any(start < address + len(raw) and address < end for start, end in data):
                continue
            for m in re.finditer(r"(?<![%\w])(0x[0-9a-f]+)\(,%e[a-z]{2},4\)", text):
                table = int(m.group(1), 16)
                section = pe.code_section(table)
                inside = any(start <= table < end for start, end in data)
                if section and table not in done and not inside:
                    done.add(table)
                    end = table_extent(pe, table, names.bounds(address, section))
                    if end > table:
                        tables.append((table, end))
        if not tables:
            break
        for start, end in tables:
            data.append((start, end))
            jump_tables += 1
            if end in code:
                continue
            # Decoding again from the table's end, up to where the first
            # decoding was in step: a symbol at which objdump started anew.
            section = pe.code_section(end - 1)
            stop = end
            while True:
                stop = names.bounds(stop, section)[1]
                if stop >= section[1] or stop in code:
                    break
            for address in [a for a in code if end <= a < stop]:
                del code[address]
            code.update(disassemble(names.source, end, stop))
    found = []
    read = 0
    for address in sorted(code):
        raw, text = code[address]
        if any(start < address + len(raw) and address < end for start, end in data):
            continue
        why = fault(raw, text)
        if why and all(b in (0x00, 0x90, 0xCC) for b in raw):
            # Padding, if nothing but padding follows up to the next symbol.
            section = pe.code_section(address)
            stop = names.bounds(address, section)[1] if section else address + len(raw)
            tail = pe.data[pe.offset(address - pe.image_base):][:stop - address]
            if all(b in (0x00, 0x90, 0xCC) for b in tail):
                continue
        read += 1
        if why:
            found.append((address, re.sub(r"\s+", " ", text), why))
    return found, read, jump_tables, lists


def check(binary, unstripped_dir, no_runtime):
    name = os.path.basename(binary)
    faults = []
    try:
        pe = Pe(binary)
    except (OSError, ValueError, struct.error) as e:
        return ["%s: cannot read: %s" % (name, e)], "", ""
    names = Names(binary, pe, unstripped_dir)

    found, read, tables, lists = foreign_instructions(pe, names)
    for address, text, why in found:
        faults.append("%s: %s: 0x%x: %s: %s" % (name, names.function(address), address, text, why))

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

    summary = "%s: i486 code (%d instructions; as data %d jump tables, %d constructor/destructor lists), " \
              "no TLS directory, " \
              "Windows 4.0; imports %s%s" % (
        name, read, tables, lists, ", ".join(sorted(dlls, key=str.lower)) or "nothing",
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
