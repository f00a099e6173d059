// TestPcVersion (application build) and RetrieveCard against virtual cards
// of every kind: the exact port traffic, the record's offsets 26 and 30 and
// the library-wide results.
#include <gtest/gtest.h>

#include "include/vxlrcv.h"
#include "receiver/card/detect.h"
#include "receiver/config/config_state.h"
#include "receiver/tuner/tuner.h"
#include "tests/card/cut_short.h"
#include "tests/card/detect_trace.h"
#include "tests/support/library_fixture.h"

namespace {

constexpr int32_t kUntouched = 0x5A5A5A5A;

struct DetectCase {
    const char* name;
    uint8_t kind;
    int version;
    int features;
    int32_t magazine;
    bool interrupts;       // interrupt operation expected
    int32_t kindCode;      // offset 30
    int magazineSent;      // only with interrupts
};

void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

// The card at the library's port; the record's results start out marked.
class DetectOther : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ConfigRoom.Settings.port = base();
        ConfigRoom.Settings.reserved = kUntouched;
        ConfigRoom.Settings.kindCode = kUntouched;
    }
};

class Detect : public DetectOther, public ::testing::WithParamInterface<DetectCase> {};

TEST_P(Detect, FindsTheCardAndSetsItUpAsItsKindAndCapabilitiesAllow)
{
    const DetectCase& c = GetParam();
    card.Config().kind = c.kind;
    card.Config().version = c.version;
    card.Config().features = c.features;
    ConfigRoom.Settings.magazine = c.magazine;

    EXPECT_EQ(TestPcVersion(), 1);

    ExpectTrace want;
    want.Kind();
    want.Query(254).Query(253).Query(252);
    if (c.interrupts) {
        want.Write(3, 0xC0).Commands({9, 0, 4, 7, 39, 3, c.magazineSent, 0, 17, 255, 18, 255});
    }
    EXPECT_EQ(TraceOf(card), want.t);
    EXPECT_EQ(CardRoom.InterruptOperation, c.interrupts ? 1 : 0);
    EXPECT_EQ(+ConfigRoom.Settings.kindCode, c.kindCode);
    EXPECT_EQ(+ConfigRoom.Settings.reserved, c.kind);
    EXPECT_EQ(CardRoom.CardVersion, c.version);
    EXPECT_EQ(CardRoom.CardFeatures, c.features);
    EXPECT_EQ(card.InterruptOperation(), c.interrupts);
    EXPECT_EQ(card.InterruptRequests(), c.interrupts);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, Detect,
    ::testing::Values(DetectCase{"Kind202Version5Features3", 202, 5, 3, 1, true, 5, 1},
                      DetectCase{"Kind74Version5Features2", 74, 5, 2, 6, true, 5, 6},
                      DetectCase{"Kind74Version0", 74, 0, 2, 1, false, 74, 0},
                      DetectCase{"Kind202Version0", 202, 0, 3, 1, false, 202, 0},
                      DetectCase{"Kind202FeaturesWithoutInterrupts1", 202, 7, 1, 1, false, 202, 0},
                      DetectCase{"Kind74FeaturesWithoutInterrupts4", 74, 7, 4, 1, false, 74, 0},
                      DetectCase{"Magazine8SendsOnlyTheLowThreeBits", 202, 9, 2, 8, true, 9, 0},
                      DetectCase{"Magazine13Sends5", 202, 9, 2, 13, true, 9, 5}),
    [](const ::testing::TestParamInfo<DetectCase>& info) { return std::string(info.param.name); });


TEST_F(DetectOther, KindFourAnswersInTheUpperWindowAndGetsNoFurtherSetUp)
{
    card.Config().kind = 4;
    CardRoom.InterruptOperation = 1;
    TunerRoom.TunerType = 1;
    CardRoom.CardVersion = 33;
    EXPECT_EQ(TestPcVersion(), 1);
    EXPECT_EQ(TraceOf(card), ExpectTrace{}.Read(8).t);
    EXPECT_EQ(+ConfigRoom.Settings.kindCode, 4);
    EXPECT_EQ(+ConfigRoom.Settings.reserved, 4);
    EXPECT_EQ(CardRoom.InterruptOperation, 1);
    EXPECT_EQ(CardRoom.CardVersion, 33);
    EXPECT_EQ(TunerRoom.TunerType, 0);
}

TEST_F(DetectOther, KindFourThenKind74SetsInterruptOperationAfresh)
{
    card.Config().kind = 4;
    CardRoom.InterruptOperation = 1;
    ASSERT_EQ(TestPcVersion(), 1);
    card.Config().kind = 74;
    card.Reset();
    EXPECT_EQ(TestPcVersion(), 1);
    EXPECT_EQ(CardRoom.InterruptOperation, 0);
    EXPECT_EQ(+ConfigRoom.Settings.kindCode, 74);
    EXPECT_EQ(+ConfigRoom.Settings.reserved, 74);
}

// Only the library's own card kind (offset 26) is cleared: an earlier
// detection does not count for this one.
TEST_F(DetectOther, EmptySlotEndsAfterThreeReadsAndClearsOnlyTheCardKind)
{
    card.Config().present = false;
    CardRoom.CardVersion = 5;
    CardRoom.CardFeatures = 3;
    CardRoom.InterruptOperation = 1;
    EXPECT_EQ(TestPcVersion(), 0);
    EXPECT_EQ(TraceOf(card), ExpectTrace{}.Kind().t);
    EXPECT_EQ(+ConfigRoom.Settings.kindCode, kUntouched);
    EXPECT_EQ(+ConfigRoom.Settings.reserved, 0);
    EXPECT_EQ(CardRoom.CardVersion, 5);
    EXPECT_EQ(CardRoom.CardFeatures, 3);
    EXPECT_EQ(CardRoom.InterruptOperation, 1);
}

TEST_F(DetectOther, UnknownKindCodeIsNoCard)
{
    for (uint8_t kind : {0, 5, 73, 75, 201, 203, 255}) {
        card.Config().kind = kind;
        card.Reset();
        EXPECT_EQ(TestPcVersion(), 0) << int(kind);
        EXPECT_EQ(TraceOf(card), ExpectTrace{}.Kind().t) << int(kind);
    }
    EXPECT_EQ(+ConfigRoom.Settings.kindCode, kUntouched);
}

TEST_F(DetectOther, CardAtTheOtherPortIsNotSeen)
{
    ConfigRoom.Settings.port = 480;
    EXPECT_EQ(TestPcVersion(), 0);
    EXPECT_EQ(card.DataWrites().size(), 0u);
}

// A card that has shown its kind gets eight waits for each reply; one that
// lacks a query is not taken as stopped: the next queries are asked and
// answered. The set-up counts as cut short.
TEST_F(DetectOther, UnansweredVersionQueryMeansPolledOperation)
{
    card.Config().version = sim::kNever;
    card.Config().features = 2;
    CardRoom.CardVersion = 9;
    EXPECT_EQ(TestPcVersion(), 1);
    EXPECT_EQ(TraceOf(card), ExpectTrace{}.Kind().Unanswered(254, 8).Query(253).Query(252).t);
    EXPECT_EQ(CardRoom.CardVersion, 0);
    EXPECT_EQ(CardRoom.CardFeatures, 2);
    EXPECT_EQ(CardRoom.InterruptOperation, 0);
    EXPECT_EQ(+ConfigRoom.Settings.kindCode, 202);
    EXPECT_EQ(+ConfigRoom.Settings.reserved, VXL_INIT_SETUP_INCOMPLETE);
}

TEST_F(DetectOther, UnansweredFeatureQueryMeansPolledOperation)
{
    card.Config().version = 5;
    card.Config().features = sim::kNever;
    CardRoom.CardFeatures = 2;
    EXPECT_EQ(TestPcVersion(), 1);
    EXPECT_EQ(TraceOf(card), ExpectTrace{}.Kind().Query(254).Unanswered(253, 8).Query(252).t);
    EXPECT_EQ(CardRoom.CardFeatures, 0);
    EXPECT_EQ(CardRoom.InterruptOperation, 0);
    EXPECT_EQ(+ConfigRoom.Settings.kindCode, 202);
    EXPECT_EQ(+ConfigRoom.Settings.reserved, VXL_INIT_SETUP_INCOMPLETE);
}

TEST_F(DetectOther, RunsTheTunerTypeQuery)
{
    struct {
        int reply;
        int32_t tunerType;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {sim::kNever, 0}};
    for (auto c : cases) {
        card.Config().tunerType = c.reply;
        card.Reset();
        TunerRoom.TunerType = 1 - c.tunerType;
        EXPECT_EQ(TestPcVersion(), 1);
        EXPECT_EQ(TunerRoom.TunerType, c.tunerType) << c.reply;
    }
}

TEST_F(DetectOther, ReservedFieldCarriesTheCardKindEvenInInterruptOperation)
{
    card.Config().version = 0x21;
    card.Config().features = 2;
    ASSERT_EQ(TestPcVersion(), 1);
    EXPECT_EQ(+ConfigRoom.Settings.reserved, 202);
    EXPECT_EQ(+ConfigRoom.Settings.kindCode, 0x21);
}

TEST_F(DetectOther, RetrieveCardSwitchesOffAndIdlesTheDecoder)
{
    CardRoom.InterruptOperation = 1;
    EXPECT_EQ(RetrieveCard(), 0);
    EXPECT_EQ(TraceOf(card),
              ExpectTrace{}.Commands({17, 0, 18, 0}).Write(3, 0xC0).Commands({9, 0, 20, 7, 39, 3, 2}).t);
    EXPECT_EQ(CardRoom.InterruptOperation, 1);
    EXPECT_EQ(card.Decoder().mode(), 20);
    EXPECT_FALSE(card.DecoderPasses(1));
}

TEST_F(DetectOther, RetrieveCardAfterInterruptOperationStopsTheInterrupts)
{
    card.Config().version = 5;
    card.Config().features = 2;
    ASSERT_EQ(TestPcVersion(), 1);
    card.QueuePacket(sim::Packet{});
    ASSERT_TRUE(card.IrqAsserted());
    RetrieveCard();
    EXPECT_FALSE(card.IrqAsserted());
    EXPECT_FALSE(card.InterruptOperation());
    EXPECT_FALSE(card.InterruptRequests());
}

// A set-up cut short is told apart from a complete one by the detection
// value; TestPcVersion still reports the card found.
class CutShort : public DetectOther, public ::testing::WithParamInterface<cut_short::Case> {};

TEST_P(CutShort, IsToldApartByTheDetectionValue)
{
    const cut_short::Case& c = GetParam();
    card.Config() = cut_short::Config(c);
    card.Reset();
    ConfigRoom.Settings.magazine = 1;
    EXPECT_EQ(TestPcVersion(), 1);
    EXPECT_EQ(+ConfigRoom.Settings.reserved, c.detection);
    EXPECT_EQ(+ConfigRoom.Settings.kindCode, c.kindCode);
    EXPECT_EQ(card.InterruptOperation() && card.InterruptRequests(), c.interrupts);
}

INSTANTIATE_TEST_SUITE_P(Cards, CutShort, ::testing::ValuesIn(cut_short::kCases),
                         [](const ::testing::TestParamInfo<cut_short::Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
