/* Import-check probe: GetTickCount64 (Windows Vista) and IsDebuggerPresent
   (Windows 98 and NT, not Windows 95) among Windows 95 functions. */
#include <windows.h>

void ProbeMain(void)
{
    ExitProcess((UINT)GetTickCount64() + IsDebuggerPresent() + GetTickCount());
}
