// The one test of which platform a build is for, as the seam's headers
// (platform/port_io.h, platform/win32_api.h) choose between platform/win32/
// and platform/host/. Nothing above platform/ asks it again.
//   VXL_PLATFORM_WIN32  1 on Windows for the i386 (the shipped DLLs, the
//                       setup program, the Windows-side tests), 0 on a host
#ifndef VXL_PLATFORM_TARGET_H
#define VXL_PLATFORM_TARGET_H

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define VXL_PLATFORM_WIN32 1
#else
#define VXL_PLATFORM_WIN32 0
#endif

#endif
