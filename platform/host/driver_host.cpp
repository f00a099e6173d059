#include "platform/host/driver_host.h"

#include <cstring>

namespace host {

namespace {
HostDriver driver;
constexpr const char* kDevicePath = "\\\\.\\VXLRCV.VXD";
int deviceToken;
} // namespace

HANDLE DriverDeviceHandle() { return &deviceToken; }
HostDriver& Driver() { return driver; }
void ResetDriver() { driver = HostDriver{}; }

} // namespace host

extern "C" HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, void* securityAttributes,
                              DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile)
{
    auto& d = host::Driver();
    d.opens.push_back({fileName ? fileName : "", desiredAccess, shareMode, securityAttributes != nullptr,
                       creationDisposition, flagsAndAttributes, templateFile != nullptr});
    if (d.installed && fileName && std::strcmp(fileName, host::kDevicePath) == 0)
        return host::DriverDeviceHandle();
    return INVALID_HANDLE_VALUE;
}

extern "C" BOOL DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                                DWORD outSize, LPDWORD bytesReturned, void* overlapped)
{
    if (device != host::DriverDeviceHandle())
        return FALSE;
    host::DriverCall call{controlCode, {}, inSize, outBuffer != nullptr, outSize, bytesReturned != nullptr,
                          overlapped != nullptr};
    if (inBuffer && inSize == call.input.size())
        std::memcpy(call.input.data(), inBuffer, inSize);
    auto& d = host::Driver();
    d.calls.push_back(call);
    if (bytesReturned)
        *bytesReturned = 0;
    if (d.onRequest)
        d.onRequest(call);
    return TRUE;
}
