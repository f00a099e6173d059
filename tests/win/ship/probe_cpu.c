/* Binary-check probe without a C runtime: two functions that the compiler's
   default code generation (-march=pentiumpro) compiles to cmov and fcomi,
   built once with the default and once with the shipped flags. */
#include <windows.h>

__attribute__((noinline)) int ProbeSmaller(int a, int b)
{
    return a < b ? a : b;
}

__attribute__((noinline)) int ProbeBelow(double a, double b)
{
    return a < b;
}

volatile int ProbeInput = 2;

void ProbeMain(void)
{
    int n = ProbeInput;
    ExitProcess(ProbeSmaller(n, 3) + ProbeBelow(n, 1.5));
}
