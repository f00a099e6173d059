#!/usr/bin/env python3
"""Estimates what a counted stretch of 32-bit code costs on an i486.

Reads a callgrind profile made with --dump-instr=yes --collect-jumps=yes
--compress-strings=no --compress-pos=no, disassembles every object it
names (objdump), and gives each executed instruction its i486 clock count
from the instruction timings of Intel's i486 Microprocessor Programmer's
Reference Manual (1990), its instruction set chapter, as the "Clocks"
column of each instruction's page: conditional jumps 3 clocks taken and 1
not taken (callgrind counts both), every other instruction its fixed count
(see CLOCKS below for the choices where the manual gives a range).

Assumed, as the manual's counts assume: every instruction and operand hits
the on-chip cache, operands are aligned, no address generation interlock
(the clock lost when a register is used for an address right after it was
written) and no prefetch stall after a jump beyond what the jump's count
includes. So the figure is a lower bound of a cached 486's time, within
some 10 to 20 %; it is meant to compare two codes measured alike.

Instructions the i486 lacks (in Debian's i686 libraries) get the cost of
their i486 equivalent, listed in LATER below and reported separately.

  i486-clocks.py PROFILE [--group NAME=REGEX]... [--per N]

--group: also the share of the functions whose names match REGEX (the
first group that matches takes a function). --per N: figures per N
(packets). Prints "Ir N clocks C" for the whole profile and for each group,
then the instructions the table did not know (none expected) and the later
instructions met.
"""
import argparse
import collections
import re
import subprocess
import sys

# Operand and address size, segment override and lock prefixes: one clock
# each. The REP prefixes come before the opcode too but are priced with
# their string instruction (REP below).
PREFIX_BYTES = (0x66, 0x67, 0x2E, 0x36, 0x3E, 0x26, 0x64, 0x65, 0xF0)
REP_BYTES = (0xF2, 0xF3)


def leading_prefixes(raw):
    """(the prefixes that cost a clock, the opcode's index): a prefix is a
    byte before the opcode; the same values in a ModRM byte, a displacement
    or an immediate (89 f0 is mov eax, esi) are none"""
    i = priced = 0
    while i < len(raw) and (raw[i] in PREFIX_BYTES or raw[i] in REP_BYTES):
        priced += raw[i] in PREFIX_BYTES
        i += 1
    return priced, i

# (mnemonic, operand kinds) -> clocks; kinds: r register, m memory,
# i immediate, l direct target; '*' any. Looked up most specific first.
CLOCKS = {
    ('mov', 'rr'): 1, ('mov', 'rm'): 1, ('mov', 'mr'): 1, ('mov', 'ri'): 1, ('mov', 'mi'): 1,
    ('movzx', '*'): 3, ('movsx', '*'): 3,
    ('lea', '*'): 1,
    ('xchg', 'rr'): 3, ('xchg', 'rm'): 5, ('xchg', 'mr'): 5,
    ('bswap', '*'): 1,
    ('push', 'r'): 1, ('push', 'i'): 1, ('push', 'm'): 4,
    ('pop', 'r'): 1, ('pop', 'm'): 6,
    ('pushf', '*'): 4, ('popf', '*'): 9,
    ('leave', '*'): 5,
    ('cbw', '*'): 3, ('cwde', '*'): 3, ('cwd', '*'): 3, ('cdq', '*'): 3,
    ('nop', '*'): 1,
    ('clc', '*'): 2, ('stc', '*'): 2, ('cmc', '*'): 2, ('cld', '*'): 2, ('std', '*'): 2,
    ('sahf', '*'): 2, ('lahf', '*'): 3,
    # SETcc: 4 when the condition holds, 3 when not; taken as 4.
    ('set', '*'): 4,
    # Multiplies: 13 to 42 clocks by the multiplier's size (the manual
    # gives the range); taken as 42, the 32-bit worst case.
    ('imul', '*'): 42, ('mul', '*'): 42,
    ('div', 'r'): 40, ('div', 'm'): 40, ('idiv', 'r'): 43, ('idiv', 'm'): 44,
    ('bt', 'rr'): 3, ('bt', 'ri'): 3, ('bt', 'mi'): 3, ('bt', 'mr'): 8,
    ('bts', 'r*'): 6, ('btr', 'r*'): 6, ('btc', 'r*'): 6,
    ('bts', 'm*'): 8, ('btr', 'm*'): 8, ('btc', 'm*'): 8,
    # BSF/BSR: 6 to 42 / 6 to 103 by the bit's place; taken as the mean.
    ('bsf', '*'): 24, ('bsr', '*'): 55,
    ('jmp', 'l'): 3, ('jmp', 'r'): 5, ('jmp', 'm'): 5,
    ('call', 'l'): 3, ('call', 'r'): 5, ('call', 'm'): 5,
    ('ret', '*'): 5,
    # String instructions once (a REP prefix: each repetition, see below).
    ('movs', '*'): 7, ('stos', '*'): 5, ('lods', '*'): 5, ('cmps', '*'): 8, ('scas', '*'): 6,
}
# ALU groups: (register/immediate forms, reg <- mem, mem <- reg/imm).
for op in ('add', 'sub', 'and', 'or', 'xor', 'adc', 'sbb'):
    CLOCKS.update({(op, 'rr'): 1, (op, 'ri'): 1, (op, 'rm'): 2, (op, 'mr'): 3, (op, 'mi'): 3})
for op in ('cmp', 'test'):
    CLOCKS.update({(op, 'rr'): 1, (op, 'ri'): 1, (op, 'rm'): 2, (op, 'mr'): 2, (op, 'mi'): 2})
for op in ('inc', 'dec', 'neg', 'not'):
    CLOCKS.update({(op, 'r'): 1, (op, 'm'): 3})
# Shifts and rotates: by an immediate 2, by 1 or CL 3, in memory 4
# (decided from the opcode byte below).
SHIFTS = {'shl', 'sal', 'shr', 'sar', 'rol', 'ror'}
# REP forms: clocks = fixed + per repetition. Callgrind counts one
# execution per repetition and one more for the test that ends the run;
# the runs are counted as the executions of the instruction after it (where
# a run ends). A run of no repetitions is charged the fixed part too.
REP = {'movs': (12, 3), 'stos': (7, 4), 'lods': (7, 4), 'cmps': (7, 7), 'scas': (7, 5)}
# Instructions the i486 lacks, at the cost of what an i486 would do instead.
LATER = {
    'cmov': 3,     # a conditional jump around a move: 1 + 1 not taken, 3 + 0 taken
    'movdqu': 4, 'movdqa': 4, 'movups': 4, 'movaps': 4,  # 16 bytes: four 32-bit moves
    'movq': 2, 'movd': 1,
    'pxor': 4, 'por': 4, 'pand': 4, 'pcmpeqb': 16, 'pmovmskb': 8, 'pminub': 16,
}

REG = re.compile(r'^(e?[abcd]x|[abcd][lh]|e?[sd]i|e?[sb]p|[sd]il|st\(\d\)|st|[c-gs]s|xmm\d|mm\d)$')


def kind(operand):
    if '[' in operand or re.search(r'\b[c-gs]s:', operand):
        return 'm'
    o = operand.strip()
    if REG.match(o):
        return 'r'
    if re.match(r'^-?(0x[0-9a-f]+|\d+)$', o):
        return 'i'
    if re.match(r'^[0-9a-f]+ <', o):
        return 'l'
    return 'r' if re.match(r'^[a-z]+$', o) else '?'


def split_operands(text):
    out, depth, cur = [], 0, ''
    for ch in text:
        if ch == '[':
            depth += 1
        elif ch == ']':
            depth -= 1
        if ch == ',' and depth == 0:
            out.append(cur)
            cur = ''
        else:
            cur += ch
    if cur.strip():
        out.append(cur)
    return [o.strip() for o in out]


def disassemble(obj, start=None):
    """addr -> (bytes, mnemonic words, operands); from `start` on, one
    instruction's worth"""
    command = ['objdump', '-d', '-M', 'intel', '--wide', obj]
    if start is not None:
        command += [f'--start-address={start:#x}', f'--stop-address={start + 16:#x}']
    text = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    table = {}
    for line in text.splitlines():
        m = re.match(r'^\s*([0-9a-f]+):\t([0-9a-f ]+)\t(.*)$', line)
        if not m:
            continue
        addr = int(m.group(1), 16)
        raw = [int(b, 16) for b in m.group(2).split()]
        asm = m.group(3).split('#')[0].strip()
        parts = asm.split(None, 1)
        words = []
        while parts and parts[0] in ('rep', 'repz', 'repe', 'repnz', 'repne', 'lock', 'data16', 'cs', 'ds',
                                     'es', 'ss', 'fs', 'gs', 'notrack', 'bnd'):
            words.append(parts[0])
            parts = parts[1].split(None, 1) if len(parts) > 1 else []
        mnemonic = parts[0] if parts else ''
        operands = split_operands(parts[1]) if len(parts) > 1 else []
        table[addr] = (raw, words + [mnemonic], operands)
    return table


def clocks_of(entry, count, taken, runs):
    """(clocks for `count` executions, None when unknown, later mnemonic or
    None); `runs`: for a REP form, how many times it started"""
    raw, words, operands = entry
    mnemonic = words[-1]
    prefixes = words[:-1]
    kinds = ''.join(kind(o) for o in operands)
    # Each operand-size, segment or lock prefix: one clock more.
    extra, at = leading_prefixes(raw)
    base = re.sub(r'[bwdq]$', '', mnemonic) if mnemonic[:4] in ('movs', 'stos', 'lods', 'cmps', 'scas') else mnemonic
    if base in ('movsx', 'movsxd'):
        base = 'movsx'
    if any(p.startswith('rep') for p in prefixes) and base in REP:
        fixed, each = REP[base]
        runs = min(runs, count)
        return fixed * runs + each * (count - runs), None, None
    if mnemonic.startswith('j') and mnemonic not in ('jmp', 'jecxz', 'jcxz'):
        return count + 2 * taken + extra * count, None, None
    if mnemonic.startswith('set'):
        base = 'set'
    if mnemonic.startswith('cmov'):
        return LATER['cmov'] * count, None, 'cmov'
    if mnemonic in LATER:
        return LATER[mnemonic] * count, None, mnemonic
    if mnemonic in SHIFTS:
        opcode = raw[at] if at < len(raw) else 0
        c = 4 if kinds.startswith('m') else (2 if opcode in (0xc0, 0xc1) else 3)
        return (c + extra) * count, None, None
    if mnemonic in ('shld', 'shrd'):
        c = (2 if kinds.endswith('i') else 3) + (1 if kinds.startswith('m') else 0)
        return (c + extra) * count, None, None
    for key in ((base, kinds), (base, kinds[:1] + '*'), (base, '*')):
        if key in CLOCKS:
            return (CLOCKS[key] + extra) * count, None, None
    return 0, f'{mnemonic} {",".join(operands)} ({kinds})', None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('profile')
    ap.add_argument('--group', action='append', default=[])
    ap.add_argument('--port-call', help='direct calls whose target (as objdump names it) matches this stand '
                    'for a port instruction: not counted (the port access is charged apart)')
    ap.add_argument('--per', type=float, default=1.0)
    ap.add_argument('--top', type=int, default=0, help='also the N forms that take the most clocks')
    args = ap.parse_args()
    groups = [(g.split('=', 1)[0], re.compile(g.split('=', 1)[1])) for g in args.group]

    ir = collections.Counter()     # (object, address, function) -> executions
    # (object, address) -> [times taken, times executed] of a conditional
    # jump, as callgrind gives them: it counts the jumps taken also where it
    # is not collecting (code that runs outside the counted functions too,
    # such as memcmp), the executions only where it is. So the share taken
    # is applied to the executions counted, and capped at all of them.
    jumps = collections.defaultdict(lambda: [0, 0])
    ob = fn = None
    skip_next = False
    port_calls = 0
    pending_jump = None
    with open(args.profile) as f:
        for line in f:
            line = line.rstrip('\n')
            if skip_next:
                skip_next = False
                continue
            if line.startswith('ob='):
                ob = line[3:]
            elif line.startswith('fn='):
                fn = line[3:]
            elif line.startswith('calls='):
                skip_next = True  # the call's inclusive cost, not an instruction's own
            elif line.startswith('jcnd='):
                pending_jump = [int(x) for x in line[5:].split()[0].split('/')]
            elif line.startswith('jump='):
                pending_jump = [0, 0]
            elif line.startswith('0x'):
                fields = line.split()
                addr = int(fields[0], 16)
                if pending_jump is not None:
                    jumps[(ob, addr)][0] += pending_jump[0]
                    jumps[(ob, addr)][1] += pending_jump[1]
                    pending_jump = None
                    continue
                if len(fields) >= 3 and int(fields[2]):
                    ir[(ob, addr, fn)] += int(fields[2])

    objects = {o for o, _, _ in ir}
    executions = collections.Counter()
    for (o, addr, _), n in ir.items():
        executions[(o, addr)] += n
    code = {o: disassemble(o) for o in objects}
    totals = collections.Counter()
    unknown = collections.Counter()
    later = collections.Counter()
    forms = collections.Counter()
    for (o, addr, function), n in ir.items():
        entry = code[o].get(addr)
        if entry is None:
            # Data in the code (a jump table) put the whole disassembly
            # off its instructions here: this one from its own address.
            entry = disassemble(o, addr).get(addr)
            code[o][addr] = entry
        if entry is None:
            unknown[f'{o}+{addr:#x} (no instruction)'] += n
            continue
        j = jumps.get((o, addr), [0, 0])
        t = min(n, n * j[0] / j[1]) if j[1] else 0
        c, bad, late = clocks_of(entry, n, t, executions[(o, addr + len(entry[0]))])
        raw, words, operands = entry
        if args.port_call and words[-1] == 'call' and operands and re.search(args.port_call, operands[0]):
            c = 0  # stands for the port instruction
            port_calls += n
        if bad:
            unknown[bad] += n
        if late:
            later[late] += n
        forms[(' '.join(words), ''.join(kind(x) for x in operands), 0x66 in raw[:leading_prefixes(raw)[1]])] += c
        name = next((g for g, rx in groups if rx.search(function or '')), None)
        for key in ('all', name):
            if key:
                totals[key + '.ir'] += n
                totals[key + '.clocks'] += c
    per = args.per
    print(f'Ir {totals["all.ir"] / per:.1f} clocks {totals["all.clocks"] / per:.1f}')
    if args.port_call:
        print(f'port calls {port_calls / per:.1f}')
    for g, _ in groups:
        print(f'{g}: Ir {totals[g + ".ir"] / per:.1f} clocks {totals[g + ".clocks"] / per:.1f}')
    for (mnemonic, kinds, wide), c in forms.most_common(args.top):
        print(f'  {mnemonic} {kinds}{" (16-bit)" if wide else ""}: {c / per:.1f} clocks')
    for what, n in unknown.most_common(20):
        print(f'unknown: {what}: {n}', file=sys.stderr)
    for what, n in later.most_common():
        print(f'later than the i486: {what}: {n / per:.1f} per')
    return 1 if unknown else 0


if __name__ == '__main__':
    sys.exit(main())
