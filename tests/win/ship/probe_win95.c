/* Import-check probe: imports only Windows 95 KERNEL32 functions. */
#include <windows.h>

void ProbeMain(void)
{
    ExitProcess(GetTickCount() != 0);
}
