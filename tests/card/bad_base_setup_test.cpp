// Setup build: a base or tuner port outside the card's windows is never
// used for port I/O; a null record is refused before any port is touched.
#include <gtest/gtest.h>

#include "include/vxlrcv.h"
#include "platform/host/port_io_host.h"
#include "receiver/dll/library_state.h"
#include "tests/support/fault_cards.h"

namespace {

class BadBaseSetup : public ::testing::Test {
protected:
    void SetUp() override { ResetLibraryState(); }
    void TearDown() override { SetPortHandler(nullptr); }
};

TEST_F(BadBaseSetup, NoPortIsTouchedAtABaseOutsideTheCardsTwo)
{
    for (uint16_t bad : {uint16_t(0x60), uint16_t(0x64), uint16_t(0x300), uint16_t(0xCF9), uint16_t(0)}) {
        ResetLibraryState();
        sim::CardConfig config;
        config.base = bad;
        sim::VirtualCard device(config);
        faults::CountingPort port(&device);
        SetPortHandler(&port);
        CardSettings s = {};
        s.port = bad;
        s.kindCode = 0x5A;
        EXPECT_EQ(TestPcVersion(&s), 0) << bad;
        EXPECT_EQ(+s.kindCode, 0x5A) << bad;
        EXPECT_EQ(Tuner(bad + 1, 40), 1) << bad;
        ReceiveInfo();
        CtrlIntr(0);
        RetrieveCard();
        EXPECT_EQ(port.operations, 0) << bad;
    }
}

// A card at 736, but tuner ports that are not its: the tuner-type query goes
// to the card, nothing is written anywhere else.
TEST_F(BadBaseSetup, ATunerPortOutsideTheWindowsIsNeverWritten)
{
    sim::VirtualCard card;
    faults::CountingPort port(&card);
    SetPortHandler(&port);
    CardSettings s = {};
    s.port = 736;
    ASSERT_EQ(TestPcVersion(&s), 1);
    for (int32_t tunerPort : {0x61, 0x65, 0x301, 0xCFA, 1, 736, 738, 0x1E0}) {
        port.Clear();
        card.ClearLog();
        EXPECT_EQ(Tuner(tunerPort, 40), 1) << tunerPort;
        EXPECT_EQ(port.writes, 1) << tunerPort; // the query byte 252 only
        EXPECT_TRUE(port.outside.empty()) << tunerPort;
    }
}

TEST_F(BadBaseSetup, TestPcVersionWithoutARecordReturnsZeroAndTouchesNoPort)
{
    sim::VirtualCard card;
    faults::CountingPort port(&card);
    SetPortHandler(&port);
    EXPECT_EQ(TestPcVersion(nullptr), 0);
    EXPECT_EQ(port.operations, 0);
}

} // namespace
