// Host build only: the stand-in for the kernel driver behind CreateFileA and
// DeviceIoControl. Tests choose whether the driver is installed, read every
// open and request the library made, and may answer requests (the virtual
// card's interrupt line uses that to post its notification).
#ifndef VXL_PLATFORM_HOST_DRIVER_HOST_H
#define VXL_PLATFORM_HOST_DRIVER_HOST_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32_api.h"

namespace host {

struct DriverOpen {
    std::string path;
    DWORD desiredAccess;
    DWORD shareMode;
    bool securityAttributes;
    DWORD creationDisposition;
    DWORD flags;
    bool templateFile;
};

struct DriverCall {
    DWORD code;
    std::array<uint8_t, 12> input; // copied when inSize is 12, zero otherwise
    DWORD inSize;
    bool outBuffer;
    DWORD outSize;
    bool bytesReturned;
    bool overlapped;
};

struct HostDriver {
    bool installed = false;
    std::vector<DriverOpen> opens;
    std::vector<DriverCall> calls;
    std::function<void(const DriverCall&)> onRequest;
};

// The handle the stand-in hands out while installed.
HANDLE DriverDeviceHandle();
HostDriver& Driver();
// Back to "not installed", no opens, no calls, no request handler.
void ResetDriver();

} // namespace host

#endif
