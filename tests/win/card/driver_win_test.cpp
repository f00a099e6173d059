// The shipped setup build under Wine in Windows 98 mode, with the stand-in
// driver vxlrcv.vxd: loading the library loads the driver, which puts the
// virtual card behind the port trap. RegisterWindow and CtrlIntr reach the
// driver, and the card's interrupt arrives at a hidden window of this test
// as the registered message.
//
// Run without arguments: the driver's defaults (a card of kind 202 in
// interrupt operation, two-wire tuner, a station on channel 40). With the
// argument "polled" the test expects the card described by polled.conf.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "include/vxlrcv.h"
#include "platform/win32/vxd/vxd_probe.h"

namespace {

constexpr UINT kMessage = 2258;
constexpr int kIrq = 10;
bool polled = false;

typedef int32_t(__stdcall* TestPcVersionFn)(CardSettings*);
typedef void(__stdcall* RegisterWindowFn)(void*, uint32_t, int32_t);
typedef int32_t(__stdcall* TunerFn)(int32_t, int32_t);
typedef int32_t(__stdcall* CtrlIntrFn)(int32_t);
typedef void(__stdcall* RestoreFn)(void);
typedef int32_t(__stdcall* RetrieveCardFn)(void);

int messagesSeen = 0;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kMessage) {
        ++messagesSeen;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Pumps messages for up to `ms`; returns early once `count` notifications came.
void Pump(int ms, int count)
{
    DWORD end = GetTickCount() + DWORD(ms);
    while (GetTickCount() < end && messagesSeen < count) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(5);
    }
}

class DriverWin : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        library = LoadLibraryA("Tavcon6.dll");
        ASSERT_NE(library, nullptr);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VxlDriverTest";
        RegisterClassA(&wc);
        window = CreateWindowA("VxlDriverTest", "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    }

    template <typename F> static F Export(const char* name)
    {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    }

    static VxdSnapshot Probe()
    {
        VxdSnapshot s = {};
        s.size = sizeof s;
        HMODULE vxd = GetModuleHandleA("vxlrcv.vxd");
        auto probe = reinterpret_cast<VxdProbeFunction>(reinterpret_cast<void*>(GetProcAddress(vxd, "VxdProbe")));
        if (!probe || !probe(&s))
            ADD_FAILURE() << "driver probe unavailable";
        return s;
    }

    static HMODULE library;
    static HWND window;
};

HMODULE DriverWin::library = nullptr;
HWND DriverWin::window = nullptr;

TEST_F(DriverWin, LoadingTheLibraryLoadsTheDriverAndItsCard)
{
    ASSERT_NE(GetModuleHandleA("vxlrcv.vxd"), nullptr);
    VxdSnapshot s = Probe();
    EXPECT_EQ(s.configOk, 1u);
    EXPECT_EQ(s.cardIrq, uint32_t(kIrq));
    EXPECT_EQ(s.registered, 0u);
}

TEST_F(DriverWin, CardInterruptArrivesAsTheRegisteredMessage)
{
    ASSERT_NE(window, nullptr) << "no window (is there an X display?)";
    auto registerWindow = Export<RegisterWindowFn>("RegisterWindow");
    auto testPcVersion = Export<TestPcVersionFn>("TestPcVersion");
    auto tuner = Export<TunerFn>("Tuner");
    auto ctrlIntr = Export<CtrlIntrFn>("CtrlIntr");
    auto restore = Export<RestoreFn>("RestoreIRQx");
    auto retrieve = Export<RetrieveCardFn>("RetrieveCard");
    ASSERT_TRUE(registerWindow && testPcVersion && tuner && ctrlIntr && restore && retrieve);

    registerWindow(window, kMessage, kIrq);
    VxdSnapshot s = Probe();
    EXPECT_EQ(s.requests[1], 1u);
    EXPECT_EQ(s.last[1].window, uint32_t(uintptr_t(window)));
    EXPECT_EQ(s.last[1].message, kMessage);
    EXPECT_EQ(s.last[1].irq, uint32_t(kIrq));
    EXPECT_EQ(s.registered, 1u);

    CardSettings settings = {};
    settings.port = 736;
    settings.irq = kIrq;
    settings.magazine = 1;
    ASSERT_EQ(testPcVersion(&settings), 1);
    s = Probe();
    if (polled) {
        EXPECT_EQ(settings.kindCode, 74);
        EXPECT_EQ(settings.reserved, 74);
        EXPECT_EQ(s.interruptOperation, 0u);
        EXPECT_EQ(s.decoderProgrammed, 0u);
    } else {
        EXPECT_EQ(settings.kindCode, 0x21);
        EXPECT_EQ(settings.reserved, 202);
        EXPECT_EQ(s.interruptOperation, 1u);
        EXPECT_EQ(s.interruptRequests, 1u);
        EXPECT_EQ(s.decoderMode, 4u);
        EXPECT_EQ(s.decoderMagazine, 1u);
    }

    // Channel 40: picture carrier 727.25 MHz; a two-wire tuner lands 25 kHz
    // below it (62.5 kHz steps), a three-wire one on it.
    ASSERT_EQ(tuner(737, 40), 1);
    s = Probe();
    EXPECT_EQ(s.tuned, 1u);
    EXPECT_EQ(s.tunedPictureKHz, polled ? 727250u : 727225u);

    if (polled) {
        // No interrupt operation: packets pile up, nothing is posted.
        Pump(300, 1);
        EXPECT_EQ(messagesSeen, 0);
        EXPECT_GT(Probe().pendingPackets, 0u);
        return;
    }

    Pump(3000, 1);
    ASSERT_EQ(messagesSeen, 1) << "no notification within 3 s";
    s = Probe();
    EXPECT_EQ(s.posts, 1u);
    EXPECT_EQ(s.armed, 0u);
    EXPECT_GT(s.pendingPackets, 0u);

    // Off: the card stops requesting; once posted, nothing more comes anyway.
    ctrlIntr(0);
    EXPECT_EQ(Probe().interruptRequests, 0u);
    Pump(200, 2);
    EXPECT_EQ(messagesSeen, 1);

    // On: request 2 re-arms the driver before the card's requests go on
    // again; the packets still waiting raise the next interrupt.
    ctrlIntr(1);
    s = Probe();
    EXPECT_EQ(s.requests[2], 1u);
    EXPECT_EQ(s.last[2].window, 0u);
    EXPECT_EQ(s.last[2].message, kMessage);
    EXPECT_EQ(s.last[2].irq, uint32_t(kIrq));
    EXPECT_EQ(s.interruptRequests, 1u);
    Pump(2000, 2);
    EXPECT_EQ(messagesSeen, 2);

    // Giving the line back: request 3 with the record as left.
    restore();
    s = Probe();
    EXPECT_EQ(s.requests[3], 1u);
    EXPECT_EQ(s.last[3].window, 0u);
    EXPECT_EQ(s.last[3].message, kMessage);
    EXPECT_EQ(s.last[3].irq, uint32_t(kIrq));
    EXPECT_EQ(s.registered, 0u);
    ctrlIntr(1);
    Pump(300, 3);
    EXPECT_EQ(messagesSeen, 2);

    EXPECT_EQ(retrieve(), 0);
    s = Probe();
    EXPECT_EQ(s.interruptOperation, 0u);
    EXPECT_EQ(s.decoderMode, 20u);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "polled") == 0)
            polled = true;
    return RUN_ALL_TESTS();
}
