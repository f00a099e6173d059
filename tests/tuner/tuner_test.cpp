// Tuner (application build): the tuner-type query, the three-wire word and
// the two-wire message on TunerPort, against the worked values.
#include <gtest/gtest.h>

#include "include/vxlrcv.h"
#include "receiver/config/config_state.h"
#include "receiver/tuner/tuner.h"
#include "tests/card/detect_trace.h"
#include "tests/support/library_fixture.h"
#include "tests/tuner/bus_patterns.h"

namespace {

class TunerTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ConfigRoom.Settings.port = base();
    }
    // Bytes written to TunerPort since the log was last cleared.
    Writes TunerWrites() const
    {
        Writes w;
        for (const auto& a : card.Log())
            if (a.dir == sim::Access::Out && a.port == base() + 1)
                w.push_back(a.value);
        return w;
    }
    int32_t Tune(int32_t channel)
    {
        card.ClearLog();
        ConfigRoom.TvChannel = channel;
        return Tuner();
    }
};

struct ThreeWireCase {
    int32_t channel;
    const char* bits; // the 19-bit word, band code first
};

void PrintTo(const ThreeWireCase& c, std::ostream* os) { *os << "channel " << c.channel; }

class ThreeWire : public TunerTest, public ::testing::WithParamInterface<ThreeWireCase> {};

TEST_P(ThreeWire, SendsBandCodeAndDivider)
{
    card.Config().tunerType = 0;
    EXPECT_EQ(Tune(GetParam().channel), 1);
    EXPECT_EQ(TunerWrites(), ThreeWirePattern(GetParam().bits));
    EXPECT_EQ(TunerRoom.TunerType, 0);
    EXPECT_EQ(TunerRoom.LastTwoWireFrequency, 0.0);
}

// Band code × 32768 + 20 × f, worked by hand:
//   1: 1, 1755 = 0x086DB      13: 8, 10185 = 0x427C9
//   5: 1, 2465 = 0x089A1       6: 2, 4125 = 0x1101D     12: 2, 5085 = 0x113DD
//  61: 8, 3005 = 0x40BBD      57: 8, 18025 = 0x44669    58 (empty): 8, 0 = 0x40000
INSTANTIATE_TEST_SUITE_P(WorkedValues, ThreeWire,
                         ::testing::Values(ThreeWireCase{1, "0001000011011011011"},
                                           ThreeWireCase{13, "1000010011111001001"},
                                           ThreeWireCase{5, "0001000100110100001"},
                                           ThreeWireCase{6, "0010001000000011101"},
                                           ThreeWireCase{12, "0010001001111011101"},
                                           ThreeWireCase{61, "1000000101110111101"},
                                           ThreeWireCase{57, "1000100011001101001"},
                                           ThreeWireCase{58, "1000000000000000000"}));

TEST_F(TunerTest, ThreeWireWordIsFortyOneWrites)
{
    card.Config().tunerType = 0;
    Tune(40);
    EXPECT_EQ(TunerWrites().size(), 41u);
    // Channel 40: 765.25 MHz, N = 15305; band 8.
    EXPECT_EQ(TunerWrites(), ThreeWirePattern(Bits(8 * 32768 + 15305, 19)));
}

// A run of tunings on a two-wire tuner: each message in send order, or none.
struct TwoWireStep {
    int32_t channel;
    std::vector<uint8_t> message; // empty: nothing sent
};

TEST_F(TunerTest, TwoWireMessagesFollowTheDirectionOfTuning)
{
    card.Config().tunerType = 1;
    const TwoWireStep steps[] = {
        {1, {0xC0, 0x05, 0x8A, 0x8E, 0xA0}},  // first after load: upward
        {13, {0xC0, 0x1F, 0xE2, 0x8E, 0x30}},
        {6, {0xC0, 0x8E, 0xA0, 0x0C, 0xF2}},  // downward
        {6, {0xC0, 0x8E, 0xA0, 0x0C, 0xF2}},  // equal counts as not upward
        {7, {0xC0, 0x0D, 0x72, 0x8E, 0x90}},
        {58, {}},                             // empty: nothing, last frequency kept
        {96, {0xC0, 0x1E, 0x72, 0x8E, 0x90}}, // 448.25: N = 7794, still VHF high
        {97, {0xC0, 0x1E, 0xF2, 0x8E, 0x30}}, // 456.25: N = 7922, UHF
        {57, {0xC0, 0x38, 0x62, 0x8E, 0x30}}, // 863.25 is inside the range: N = 14434
        {98, {}},
        {100, {}},
        {40, {0xC0, 0x8E, 0x30, 0x2F, 0xE2}}, // compared with 57, not the empty ones: downward
        {61, {0xC0, 0x8E, 0xA0, 0x09, 0x72}}, // 112.25: N = 2418
        {67, {0xC0, 0x0C, 0x72, 0x8E, 0xA0}}, // 160.25: N = 3186, upward
    };
    for (const TwoWireStep& step : steps) {
        EXPECT_EQ(Tune(step.channel), 1) << step.channel;
        Writes expected = step.message.empty() ? Writes{} : TwoWirePattern(step.message);
        EXPECT_EQ(TunerWrites(), expected) << "channel " << step.channel;
        EXPECT_EQ(TunerRoom.TunerType, 1);
    }
}

TEST_F(TunerTest, TwoWireKeepsTheLastFrequencyThroughEmptyChannels)
{
    card.Config().tunerType = 1;
    Tune(13);
    EXPECT_DOUBLE_EQ(TunerRoom.LastTwoWireFrequency, 510.15);
    Tune(59);
    EXPECT_DOUBLE_EQ(TunerRoom.LastTwoWireFrequency, 510.15);
    Tune(1);
    EXPECT_DOUBLE_EQ(TunerRoom.LastTwoWireFrequency, 88.65);
}

TEST_F(TunerTest, TwoWireMessageIsOneHundredThirtyEightWritesEndingWithDataHigh)
{
    card.Config().tunerType = 1;
    Tune(40);
    Writes w = TunerWrites();
    EXPECT_EQ(w.size(), 138u);
    EXPECT_EQ(w.back(), 0x08);
    EXPECT_EQ(TunerRoom.TwoWireMessage[0], 0xC0);
    EXPECT_EQ(TunerRoom.TwoWireMessage[3], 0x8E);
}

// The reply to 252 picks the bus; anything but 1 means three-wire.
struct TypeCase {
    int reply;
    int32_t result;   // of the query
    int32_t tunerType;
    size_t writes;    // to TunerPort for channel 1
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << "reply " << c.reply; }

class TunerType : public TunerTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(TunerType, ReplySelectsTheBus)
{
    card.Config().tunerType = GetParam().reply;
    TunerRoom.TunerType = 1 - GetParam().tunerType;
    EXPECT_EQ(Tune(1), 1);
    EXPECT_EQ(TunerRoom.TunerType, GetParam().tunerType);
    EXPECT_EQ(TunerWrites().size(), GetParam().writes);
    card.ClearLog();
    EXPECT_EQ(QueryTunerType(base()), GetParam().result);
    EXPECT_EQ(TunerRoom.TunerType, GetParam().tunerType);
}

INSTANTIATE_TEST_SUITE_P(Replies, TunerType,
                         ::testing::Values(TypeCase{0, 0, 0, 41}, TypeCase{1, 1, 1, 138}, TypeCase{2, 2, 0, 41},
                                           TypeCase{255, 255, 0, 41}, TypeCase{sim::kNever, -1, 0, 41}));

TEST_F(TunerTest, QueryGoesToTheBasePortBeforeAnyBusWrite)
{
    card.Config().tunerType = 0;
    Tune(1);
    Trace t = TraceOf(card);
    Trace query = ExpectTrace{}.Query(252).t;
    ASSERT_GE(t.size(), query.size());
    EXPECT_EQ(Trace(t.begin(), t.begin() + long(query.size())), query);
    EXPECT_EQ(t.size(), query.size() + 41);
}

TEST_F(TunerTest, NoChannelOrOutOfRangeTouchesNoPort)
{
    for (int32_t channel : {0, -1, -40, 106, 200, 0x7FFFFFFF, int32_t(0x80000000)}) {
        EXPECT_EQ(Tune(channel), 0) << channel;
        EXPECT_EQ(card.Log().size(), 0u) << channel;
    }
    EXPECT_EQ(Tune(105), 1);
}

TEST_F(TunerTest, BandCodeEdges)
{
    struct {
        int32_t channel;
        uint32_t code;
    } cases[] = {{1, 1}, {5, 1}, {6, 2}, {12, 2}, {13, 8}, {57, 8}, {61, 8}, {97, 8}, {105, 8}};
    for (auto c : cases)
        EXPECT_EQ(ThreeWireBandCode(c.channel), c.code) << c.channel;
}

} // namespace
