// The Windows services of platform/win32_api.h on Windows: the system's own,
// from <windows.h> and the system DLLs.
#ifndef VXL_PLATFORM_WIN32_WIN32_API_H
#define VXL_PLATFORM_WIN32_WIN32_API_H

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#endif
