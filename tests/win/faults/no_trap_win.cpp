// Where the port instructions fault (NT-family Windows; Wine outside
// Windows 98 mode with no port trap, as this test runs): both DLLs report no
// card, every export returns, and the process ends normally.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "include/vxlrcv.h"
#include "tests/win/faults/exports_by_name.h"

namespace {

int failed = 0;

void Expect(bool ok, const std::string& what)
{
    std::printf("%s %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok)
        ++failed;
}


void Application()
{
    // No configuration file: InitRcv's defaults, port 736.
    char dir[MAX_PATH];
    GetWindowsDirectoryA(dir, MAX_PATH);
    DeleteFileA((std::string(dir) + "\\vxlrcv6.ini").c_str());

    HMODULE m = LoadLibraryA("VxlRcv.dll");
    Expect(m != nullptr, "VxlRcv.dll loads");
    if (!m)
        return;
    Expect(Find<int32_t(__stdcall*)(void*, UINT)>(m, "InitRcv")(nullptr, 2258) == 0, "InitRcv 0");
    Expect(Find<NoArgs>(m, "ReceiveInfo")() == 0, "ReceiveInfo 0");
    Expect(Find<NoArgs>(m, "TestPcVersion")() == 0, "TestPcVersion 0");
    Find<NoArgs>(m, "Tuner")();
    Find<OneArg>(m, "CtrlIntr")(0);
    Find<OneArg>(m, "CtrlIntr")(1);
    Find<NoArgs>(m, "RetrieveCard")();
    InfoRecord r;
    Expect(Find<Fetch>(m, "DataAcquisition")(0, &r) == 0, "DataAcquisition 0");
    int32_t packets = -1, decoded = -1;
    Find<Counts>(m, "TestResult")(&packets, &decoded);
    Expect(packets == 0 && decoded == 0, "TestResult 0, 0");
    Expect(Find<NoArgs>(m, "ReceiveInfo")() == 0, "ReceiveInfo 0 again");
}

void Setup()
{
    HMODULE m = LoadLibraryA("Tavcon6.dll");
    Expect(m != nullptr, "Tavcon6.dll loads");
    if (!m)
        return;
    CardSettings s = {};
    s.port = 736;
    s.irq = 10;
    s.magazine = 1;
    s.kindCode = 0x5A;
    Expect(Find<int32_t(__stdcall*)(CardSettings*)>(m, "TestPcVersion")(&s) == 0, "Tavcon6.dll TestPcVersion 0");
    Expect(s.kindCode == 0x5A, "the caller's record untouched");
    Find<TwoArgs>(m, "Tuner")(737, 40);
    Expect(Find<NoArgs>(m, "ReceiveInfo")() == 0, "Tavcon6.dll ReceiveInfo 0");
    Find<OneArg>(m, "CtrlIntr")(0);
    Find<NoArgs>(m, "RetrieveCard")();
}

} // namespace

int main()
{
    Application();
    Setup();
    std::printf("%s\n", failed ? "FAILED" : "all exports returned");
    return failed ? 1 : 0;
}
