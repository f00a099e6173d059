// The Windows services the receiver library and the setup program's dialog
// rules call. On Windows they come from <windows.h> and the system DLLs; on
// Linux, platform/host provides stand-ins with the same names, signatures
// and behaviour, so the library's sources are the same in both builds.
#ifndef VXL_PLATFORM_WIN32_API_H
#define VXL_PLATFORM_WIN32_API_H

#include "platform/target.h"

#if VXL_PLATFORM_WIN32
#include "platform/win32/win32_api.h"
#else
#include "platform/host/win32_api.h"
#endif

#endif
