/* Binary-check probe: a DLL built for the i486 without a C runtime, with
   - one exported function for each instruction that the i486 lacks or does
     not guarantee, written out (the check must name each one);
   - the data that lives in .text: a jump table inside hand-written
     assembly, as the packet decoding and check value have, and a
     constructor and a destructor (the linker's lists); and a switch whose
     jump table GCC puts in .rdata;
   - the i486's own newer instructions, x87 instructions of the 387, padding
     inside a function, prefixes, and ud2 (the trap GCC emits).
   Linked at 0x0F0F0000, so that every code address in a table reads as the
   two-byte opcode 0F 0F (3DNow!): a check that took the tables for code
   would name them. */
#include <windows.h>

#define PROBE __declspec(dllexport) __attribute__((noinline)) void
#define ONE(name, text) PROBE name(void) { __asm__ __volatile__(text); }

ONE(ProbePopcnt, "popcnt %ecx, %eax")
ONE(ProbeLzcnt, "lzcnt %ecx, %eax")
ONE(ProbeTzcnt, "tzcnt %ecx, %eax")
ONE(ProbeMovbe, "movbe (%esi), %eax")
ONE(ProbeCrc32, "crc32b %cl, %eax")
ONE(ProbeFisttp, "fisttpl (%esi)")
ONE(ProbeFfreep, "ffreep %st(1)")
ONE(ProbeEndbr32, "endbr32")
ONE(ProbeRdrand, "rdrand %eax")
ONE(ProbeXgetbv, "xgetbv")
ONE(ProbeCmov, "cmovne %ecx, %eax")
ONE(ProbeCpuid, "cpuid")
ONE(ProbeRdtsc, "rdtsc")
ONE(ProbeLongNop, ".byte 0x0f, 0x1f, 0x44, 0x00, 0x00")
ONE(ProbeMmx, "paddb %mm1, %mm0")
ONE(ProbeSse, "addps %xmm1, %xmm0")
ONE(ProbeCmpxchg8b, "cmpxchg8b (%esi)")
ONE(ProbeFcomi, "fcomi %st(1), %st")
ONE(ProbeFcmov, "fcmovb %st(1), %st")
ONE(ProbeSysenter, "sysenter")
ONE(ProbePrefetch, "prefetchnta (%esi)")
ONE(ProbeCr4, "movl %cr4, %eax")
ONE(ProbeSalc, ".byte 0xd6")

/* The 486's additions to the 386, x87 instructions of the 387 (fsin, fcos,
   fsincos, fprem1 and fucom came with it), padding and prefixes. */
PROBE ProbeI486(void)
{
    __asm__ __volatile__(
        "bswap %%eax\n\t"
        "lock xaddl %%eax, (%%esi)\n\t"
        "lock cmpxchgl %%ecx, (%%esi)\n\t"
        "cmpxchgb %%cl, %%dl\n\t"
        "invd\n\t"
        "wbinvd\n\t"
        "invlpg (%%esi)\n\t"
        ".p2align 4\n\t"
        "fldt (%%esi)\n\t"
        "fsqrt\n\t"
        "fsin\n\t"
        "fcos\n\t"
        "fsincos\n\t"
        "fprem1\n\t"
        "fucompp\n\t"
        "fildll (%%esi)\n\t"
        "fistpll (%%esi)\n\t"
        "fstpt (%%esi)\n\t"
        "fnstsw %%ax\n\t"
        "sahf\n\t"
        ".p2align 4\n\t"
        "bsfl %%ecx, %%eax\n\t"
        "btl %%ecx, %%eax\n\t"
        "shldl $3, %%ecx, %%eax\n\t"
        "movzbl %%al, %%eax\n\t"
        "movswl %%ax, %%eax\n\t"
        "cwtl\n\t"
        "cltd\n\t"
        "xchg %%ax, %%ax\n\t"
        "movl %%fs:0, %%eax\n\t"
        "rep movsb\n\t"
        "movl %%cr0, %%eax\n\t"
        "enter $8, $0\n\t"
        "leave\n\t"
        "int3\n\t"
        "ud2"
        ::: "eax", "ecx", "edx", "esi", "edi", "memory", "cc");
}

volatile int ProbeValue;

/* A switch that GCC compiles to a jump table, which it puts in .rdata: an
   indexed jump through data outside the code. */
__declspec(dllexport) __attribute__((noinline)) int ProbeSwitch(int i)
{
    switch (i) {
    case 0: return ProbeValue + 11;
    case 1: return ProbeValue * 3;
    case 2: return ProbeValue - 7;
    case 3: return ProbeValue ^ 0x55;
    case 4: return ProbeValue << 2;
    case 5: return ProbeValue >> 1;
    case 6: return ProbeValue | 0x100;
    case 7: return ProbeValue & 0xF0;
    }
    return -1;
}

/* A table inside hand-written assembly: code follows it, with one
   instruction the i486 lacks, which the check must still find there. */
__declspec(dllexport) __attribute__((noinline)) int ProbeAsmTable(int i)
{
    int r;
    __asm__(
        "andl $3, %1\n\t"
        "jmp *9f(,%1,4)\n\t"
        ".p2align 2\n"
        "9:\n\t"
        ".long 10f, 11f, 12f, 13f\n"
        "10: movl $1, %0\n\t"
        "jmp 19f\n"
        "11: movl $2, %0\n\t"
        "jmp 19f\n"
        "12: movl $3, %0\n\t"
        "jmp 19f\n"
        "13: movl $4, %0\n"
        "19: prefetchnta (%%esp)"
        : "=&r"(r), "+r"(i));
    return r;
}

__attribute__((constructor)) void ProbeStart(void)
{
    ProbeValue = 1;
}

__attribute__((destructor)) void ProbeEnd(void)
{
    ProbeValue = 0;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    return reason != 99;
}

/* Data of a section that the linker puts into .text, as C++ code's
   exception tables (.gcc_except_table): it reads as cpuid and rdtsc. */
__attribute__((used, section(".gcc_except_table"))) static const unsigned char ProbeExceptionTable[8] = {
    0x0F, 0xA2, 0x0F, 0x31, 0x0F, 0xA2, 0x0F, 0x31};
