// Entry point: loading the library opens the driver device, the Windows 9x
// way of loading a dynamic VxD by name. FILE_FLAG_DELETE_ON_CLOSE makes the
// system unload the driver when the last handle goes; the library never
// closes the handle itself. A failed open leaves the invalid-handle value and
// the library loads all the same.
#include "include/vxlrcv.h"
#include "platform/library_entry.h"
#include "receiver/card/detect.h"

namespace {
constexpr const char* kDriverDevice = "\\\\.\\VXLRCV.VXD";
}

void OnLibraryEntry(DWORD reason)
{
    if (reason != DLL_PROCESS_ATTACH)
        return;
    SetDriverHandle(CreateFileA(kDriverDevice, 0, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

extern "C" void VXLAPI Check(int32_t) {}
