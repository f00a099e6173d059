// The library DLLs' entry point itself (the link names it): the library links
// no C runtime, so the loader calls this directly, and it needs nothing set
// up. Compiled into the Windows builds of the receiver only.
#include "platform/library_entry.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    OnLibraryEntry(reason);
    return TRUE;
}
