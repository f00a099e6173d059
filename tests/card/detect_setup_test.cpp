// TestPcVersion of the setup build: the caller's record in, results back
// into it.
#include <gtest/gtest.h>

#include <cstring>

#include "include/vxlrcv.h"
#include "receiver/card/detect.h"
#include "receiver/config/config_state.h"
#include "tests/card/cut_short.h"
#include "tests/card/detect_trace.h"
#include "tests/support/library_fixture.h"

namespace {

constexpr int32_t kUntouched = 0x5A5A5A5A;

class DetectSetup : public LibraryTest {
protected:
    CardSettings Record() const
    {
        CardSettings s;
        std::memset(&s, 0x5A, sizeof s);
        s.port = 736;
        s.frameCode = 11;
        s.irq = 12;
        s.magazine = 3;
        s.region = 4;
        s.receiveMode = 5;
        s.inputSignal = 6;
        return s;
    }
};

TEST_F(DetectSetup, CopiesOffsetsZeroToSeventeenAndWritesTheResultsBack)
{
    card.Config().version = 5;
    card.Config().features = 3;
    CardSettings s = Record();
    EXPECT_EQ(TestPcVersion(&s), 1);
    EXPECT_EQ(+ConfigRoom.Settings.port, 736);
    EXPECT_EQ(+ConfigRoom.Settings.frameCode, 11);
    EXPECT_EQ(+ConfigRoom.Settings.irq, 12);
    EXPECT_EQ(+ConfigRoom.Settings.magazine, 3);
    EXPECT_EQ(+ConfigRoom.Settings.region, 4);
    EXPECT_EQ(+ConfigRoom.Settings.receiveMode, 0);
    EXPECT_EQ(+ConfigRoom.Settings.inputSignal, 0);
    EXPECT_EQ(+s.kindCode, 5);
    EXPECT_EQ(+s.reserved, 202);
    EXPECT_EQ(+s.receiveMode, 5);
    EXPECT_EQ(+s.inputSignal, 6);
    EXPECT_EQ(TraceOf(card), ExpectTrace{}
                                 .Kind()
                                 .Query(254)
                                 .Query(253)
                                 .Query(252)
                                 .Write(3, 0xC0)
                                 .Commands({9, 0, 4, 7, 39, 3, 3, 0, 17, 255, 18, 255})
                                 .t);
}

TEST_F(DetectSetup, PolledCardReportsItsKind)
{
    card.Config().kind = 74;
    CardSettings s = Record();
    EXPECT_EQ(TestPcVersion(&s), 1);
    EXPECT_EQ(+s.kindCode, 74);
    EXPECT_EQ(+s.reserved, 74);
    EXPECT_EQ(CardRoom.InterruptOperation, 0);
}

TEST_F(DetectSetup, KindFourWritesOnlyTheKind)
{
    card.Config().kind = 4;
    CardSettings s = Record();
    const CardSettings before = s;
    EXPECT_EQ(TestPcVersion(&s), 1);
    EXPECT_EQ(+s.kindCode, 4);
    EXPECT_EQ(+s.reserved, 4);
    s.kindCode = before.kindCode;
    s.reserved = before.reserved;
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

TEST_F(DetectSetup, NoCardLeavesTheCallersResultsButTakesItsSettings)
{
    card.Config().present = false;
    CardSettings s = Record();
    s.port = 480;
    s.magazine = 7;
    const CardSettings before = s;
    EXPECT_EQ(TestPcVersion(&s), 0);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
    EXPECT_EQ(+s.kindCode, kUntouched);
    EXPECT_EQ(+ConfigRoom.Settings.port, 480);
    EXPECT_EQ(+ConfigRoom.Settings.magazine, 7);
}

TEST_F(DetectSetup, TheRecordedPortIsTheOneTheNextCallsUse)
{
    card.Config().base = 480;
    card.Reset();
    CardSettings s = Record();
    s.port = 480;
    ASSERT_EQ(TestPcVersion(&s), 1);
    card.ClearLog();
    EXPECT_EQ(RetrieveCard(), 0);
    EXPECT_EQ(card.DataWrites(), (std::vector<uint8_t>{17, 0, 18, 0, 9, 0, 20, 7, 39, 3, 2}));
}

// The detection value reaches the caller's record: offset 26 tells a set-up
// cut short apart, offset 30 is the kind code as ever.
class CutShort : public DetectSetup, public ::testing::WithParamInterface<cut_short::Case> {};

TEST_P(CutShort, IsToldApartInTheCallersRecord)
{
    const cut_short::Case& c = GetParam();
    card.Config() = cut_short::Config(c);
    card.Reset();
    CardSettings s = Record();
    EXPECT_EQ(TestPcVersion(&s), 1);
    EXPECT_EQ(+s.reserved, c.detection);
    EXPECT_EQ(+s.kindCode, c.kindCode);
    EXPECT_EQ(card.InterruptOperation() && card.InterruptRequests(), c.interrupts);
}

INSTANTIATE_TEST_SUITE_P(Cards, CutShort, ::testing::ValuesIn(cut_short::kCases),
                         [](const ::testing::TestParamInfo<cut_short::Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
