// A base port outside the card's two (a typo in the configuration file, or
// no InitRcv yet): the library then behaves as at an empty slot and touches
// no port at all, even with a device answering at that base. Results stay
// those of the configuration check.
#include <gtest/gtest.h>

#include <string>

#include "include/vxlrcv.h"
#include "platform/host/driver_host.h"
#include "platform/host/port_io_host.h"
#include "receiver/dll/library_state.h"
#include "tests/config/profile_dir.h"
#include "tests/support/fault_cards.h"

namespace {

#define CARD "[Vexlor图文接收卡 VXL_CARD]\r\n"

class BadBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLibraryState();
        host::ResetDriver();
        host::Driver().installed = true;
        OnLibraryEntry(DLL_PROCESS_ATTACH);
    }
    void TearDown() override { SetPortHandler(nullptr); }

    // Every export that reaches the card, once.
    static void CallEverything()
    {
        TestPcVersion();
        Tuner();
        ReceiveInfo();
        CtrlIntr(0);
        CtrlIntr(1);
        RetrieveCard();
    }

    WindowsDirectory windows;
};

TEST_F(BadBase, NoPortIsTouchedAtABaseOutsideTheCardsTwo)
{
    for (uint16_t bad : {uint16_t(0x60), uint16_t(0x64), uint16_t(0x300), uint16_t(0xCF9), uint16_t(0)}) {
        SetUp();
        sim::CardConfig config;
        config.base = bad; // something answers there: the library must not ask
        sim::VirtualCard device(config);
        faults::CountingPort port(&device);
        SetPortHandler(&port);
        windows.Put(std::string(CARD "口地址PORT=") + std::to_string(bad) + "\r\n");

        EXPECT_EQ(InitRcv(nullptr, 2258), 1) << bad;
        CallEverything();
        EXPECT_EQ(port.operations, 0) << bad;
        EXPECT_EQ(host::Driver().calls.size(), 2u) << bad; // registration, re-arm: no port in them
    }
}

TEST_F(BadBase, BeforeInitRcvNoPortIsTouched)
{
    sim::CardConfig config;
    config.base = 0; // the base a library that read no configuration holds
    sim::VirtualCard device(config);
    faults::CountingPort port(&device);
    SetPortHandler(&port);
    CallEverything();
    EXPECT_EQ(port.operations, 0);
    EXPECT_EQ(ReceiveInfo(), 0);
    EXPECT_EQ(TestPcVersion(), 0);
}

// The accepted spellings of the two bases still reach the card.
TEST_F(BadBase, TheCardsOwnBasesStillWork)
{
    for (const char* port : {"480", "736", "66016"}) {
        SetUp();
        sim::CardConfig config;
        config.base = std::string(port) == "736" ? 736 : 480;
        sim::VirtualCard card(config);
        faults::CountingPort counter(&card);
        SetPortHandler(&counter);
        windows.Put(std::string(CARD "口地址PORT=") + port + "\r\n");
        EXPECT_EQ(InitRcv(nullptr, 2258), 202) << port;
        EXPECT_TRUE(counter.outside.empty()) << port;
        EXPECT_GT(counter.operations, 0) << port;
    }
}

} // namespace
