// Links VxlRcv.dll through the import library libvxlrcv.a and calls the
// exports that need no card: the stdcall names resolve to the DLL's
// undecorated exports, and each call removes its own arguments.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "include/vxlrcv.h"

int main()
{
    int failed = 0;
    auto expect = [&](bool ok, const char* what) {
        if (!ok) {
            std::printf("FAILED: %s\n", what);
            ++failed;
        }
    };
    expect(GetModuleHandleA("VxlRcv.dll") != nullptr, "VxlRcv.dll is loaded at start-up");
    int32_t packets = -1, decoded = -1;
    TestResult(&packets, &decoded);
    expect(packets == 0 && decoded == 0, "TestResult after load gives 0, 0");
    InfoRecord r;
    r.Flags = 0xAA;
    expect(DataAcquisition(0, &r) == 0 && r.Flags == 0xAA, "DataAcquisition before ReceiveInfo gives 0");
    expect(RegisterInfo(2, 1) == 1 && CancelInfo(2, 1) == 1, "RegisterInfo and CancelInfo give 1");
    Check(12345);
    if (!failed)
        std::printf("ok: import library binds VxlRcv.dll\n");
    return failed ? 1 : 0;
}
