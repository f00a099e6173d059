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

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "include/vxlrcv.h"
#include "platform/port_io.h"
#include "sim/wine/vxd/vxd_probe.h"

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

// Reads one packet straight from the card (command 2), as the drain does;
// this process's port instructions reach the driver's card too.
std::vector<uint8_t> ReadPacketFromCard(uint16_t base)
{
    auto wait = [base](uint8_t bit) {
        for (int i = 0; i < 30000; ++i)
            if (PortIn(uint16_t(base + 2)) & bit)
                return;
    };
    std::vector<uint8_t> packet;
    PortOut(base, 2);
    wait(0x80);
    for (int i = 0; i < 41; ++i) {
        wait(0x20);
        packet.push_back(PortIn(base));
    }
    return packet;
}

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
        ASSERT_GE(Probe().pendingPackets, 2u);
        // The station sends the two packets of polled.packets in turn.
        std::vector<uint8_t> a(41), b(41);
        for (int i = 0; i < 41; ++i) {
            a[i] = i == 0 ? 0xDF : uint8_t(i);
            b[i] = i == 0 ? 0xDF : uint8_t(0x9F + i);
        }
        std::vector<uint8_t> first = ReadPacketFromCard(736);
        std::vector<uint8_t> second = ReadPacketFromCard(736);
        EXPECT_TRUE((first == a && second == b) || (first == b && second == a));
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

    // The driver's log tells the same story, for scripts.
    const char* log = std::getenv("VXL_DRIVER_LOG");
    ASSERT_NE(log, nullptr);
    std::string text;
    if (FILE* f = std::fopen((std::string("Z:") + log).c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    char line[128];
    std::snprintf(line, sizeof line, "request 1 window=%08X message=2258 irq=10", unsigned(uintptr_t(window)));
    EXPECT_NE(text.find("load port=736 kind=202 irq=10 stations=1"), std::string::npos) << text;
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_NE(text.find("post window="), std::string::npos) << text;
    EXPECT_NE(text.find("request 2 window=00000000 message=2258 irq=10"), std::string::npos) << text;
    EXPECT_NE(text.find("request 3 window=00000000 message=2258 irq=10"), std::string::npos) << text;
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
