// Tuner (setup build): the tuner port is the caller's argument, the query
// goes to the base port the last TestPcVersion took.
#include <gtest/gtest.h>

#include "include/vxlrcv.h"
#include "receiver/tuner/tuner.h"
#include "tests/support/library_fixture.h"
#include "tests/tuner/bus_patterns.h"

namespace {

class TunerSetup : public LibraryTest {
protected:
    Writes WritesTo(uint16_t port) const
    {
        Writes w;
        for (const auto& a : card.Log())
            if (a.dir == sim::Access::Out && a.port == port)
                w.push_back(a.value);
        return w;
    }
    void Detect(uint16_t port)
    {
        CardSettings s = {};
        s.port = port;
        ASSERT_EQ(TestPcVersion(&s), 1);
        card.ClearLog();
    }
};

TEST_F(TunerSetup, WritesTheGivenTunerPort)
{
    card.Config().tunerType = 1;
    Detect(736);
    EXPECT_EQ(Tuner(737, 1), 1);
    EXPECT_EQ(WritesTo(737), TwoWirePattern({0xC0, 0x05, 0x8A, 0x8E, 0xA0}));
}

TEST_F(TunerSetup, UsesOnlyTheLowSixteenBitsOfTheTunerPort)
{
    card.Config().tunerType = 0;
    Detect(736);
    EXPECT_EQ(Tuner(0x5A0002E1, 1), 1);
    EXPECT_EQ(WritesTo(737), ThreeWirePattern("0001000011011011011"));
}

TEST_F(TunerSetup, QueriesTheCardAtThePortOfTheLastDetection)
{
    card.Config().base = 480;
    card.Config().tunerType = 1;
    card.Reset();
    Detect(480);
    EXPECT_EQ(Tuner(481, 13), 1);
    EXPECT_EQ(TunerRoom.TunerType, 1);
    EXPECT_EQ(WritesTo(481), TwoWirePattern({0xC0, 0x1F, 0xE2, 0x8E, 0x30}));
}

TEST_F(TunerSetup, NoChannelOrOutOfRangeTouchesNoPort)
{
    Detect(736);
    for (int32_t channel : {0, -1, 106}) {
        EXPECT_EQ(Tuner(737, channel), 0);
        EXPECT_EQ(card.Log().size(), 0u);
    }
}

} // namespace
