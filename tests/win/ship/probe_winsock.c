/* Import-check probe: a function of a DLL outside the list (Winsock 2). */
#include <winsock2.h>

void ProbeMain(void)
{
    ExitProcess(WSAGetLastError());
}
