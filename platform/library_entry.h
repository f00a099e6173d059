// What the loader's entry point of a library DLL hands on: the library's own
// work on process and thread attach and detach, in receiver/dll/entry.cpp;
// the entry point itself is the platform's (platform/win32/dll_main.cpp; a
// host test calls this directly).
#ifndef VXL_PLATFORM_LIBRARY_ENTRY_H
#define VXL_PLATFORM_LIBRARY_ENTRY_H

#include "platform/win32_api.h"

// On process attach: open the driver device.
void OnLibraryEntry(DWORD reason);

#endif
