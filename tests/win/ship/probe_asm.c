/* Binary-check probe without a C runtime: one function for each kind of
   instruction the i486 lacks, written out, and a static constructor, which
   nothing calls in a binary without the C runtime. */
#include <windows.h>

void ProbeCpuid(void) { __asm__ __volatile__("cpuid" : : : "eax", "ebx", "ecx", "edx"); }
void ProbeRdtsc(void) { __asm__ __volatile__("rdtsc" : : : "eax", "edx"); }
void ProbeCmpxchg8b(void) { __asm__ __volatile__("cmpxchg8b (%%esi)" : : : "eax", "ebx", "ecx", "edx", "esi", "memory"); }
void ProbeCmov(void) { __asm__ __volatile__("cmovne %%ecx, %%eax" : : : "eax", "ecx"); }
void ProbeFcmov(void) { __asm__ __volatile__("fcmovb %st(1), %st"); }
void ProbeFcomi(void) { __asm__ __volatile__("fcomi %st(1), %st"); }
void ProbeFucomip(void) { __asm__ __volatile__("fucomip %st(1), %st"); }
void ProbeLongNop(void) { __asm__ __volatile__(".byte 0x0f, 0x1f, 0x44, 0x00, 0x00"); }
void ProbeMmx(void) { __asm__ __volatile__("movd %%eax, %%mm0" : : : "eax"); }
void ProbeSse(void) { __asm__ __volatile__("movd %%eax, %%xmm0" : : : "eax"); }

volatile int ProbeStarted;

__attribute__((constructor)) void ProbeStart(void)
{
    ProbeStarted = 1;
}

void ProbeMain(void)
{
    ExitProcess(ProbeStarted);
}
