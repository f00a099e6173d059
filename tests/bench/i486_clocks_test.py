#!/usr/bin/env python3
"""The i486 clock estimate (scripts/i486-clocks.py) on a fixed instruction
mix (tests/bench/clock_fixture.cpp) counted by callgrind, against its clocks
worked out by hand from the i486 timings:

  push esi, push edi              1 + 1
  mov ecx,10; xor eax,eax         1 + 1
  10 x add eax,[esp+12]           10 x 2
  10 x dec ecx                    10 x 1
  10 x jnz: 9 taken, 1 not        9 x 3 + 1
  movzx edx,al                    3
  shl edx,2 (by an immediate)     2
  shr edx,1 (the by-one form)     3
  call of the port stand-in       0 (the port access is charged apart)
  jmp over two bytes of data      3
  3 x mov reg,imm                 3
  rep movsd, 4 repetitions        12 + 4 x 3
  mov eax,esi (89 f0)             1 (F0 is the ModRM byte, no lock prefix)
  mov esi,eax (89 c6)             1
  lea eax,[ebx+0x12366]           1 (8d 83 66 23 01 00: 66 in the displacement)
  mov [vxl_clock_target],ax       1 + 1 (66 a3: an operand-size prefix)
  pop edi, pop esi                1 + 1
  ret                             5
                                  = 112 clocks a call

and 54 instructions as callgrind counts them (the REP form once per
repetition and once for its ending test, the port stand-in not counted).

  i486_clocks_test.py FIXTURE CLOCKS_SCRIPT WORK_DIR
"""
import subprocess
import sys

fixture, script, work = sys.argv[1:4]
profile = f'{work}/callgrind.clock_fixture'
subprocess.run(['valgrind', '--tool=callgrind', f'--callgrind-out-file={profile}', '--collect-atstart=no',
                '--toggle-collect=vxl_clock_fixture', '--toggle-collect=vxl_clock_port', '--dump-instr=yes',
                '--collect-jumps=yes', '--compress-strings=no', '--compress-pos=no', fixture],
               check=True, capture_output=True)
result = subprocess.run([sys.executable, script, profile, '--per', '100', '--port-call', '<vxl_clock_port>'],
                        capture_output=True, text=True)
print(result.stdout + result.stderr)
expected = ['Ir 54.0 clocks 112.0', 'port calls 1.0']
lines = result.stdout.splitlines()
if result.returncode != 0 or lines[:2] != expected:
    print(f'FAIL: expected {expected}, exit 0')
    sys.exit(1)
print('ok')
