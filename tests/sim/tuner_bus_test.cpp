// The virtual tuner's bus decoder, fed with bus patterns written out by hand
// from the line rules (tests/tuner/bus_patterns.h and literal ones here).
#include "sim/tuner_bus.h"

#include <gtest/gtest.h>

#include "tests/tuner/bus_patterns.h"

namespace {

using sim::TunerBus;
using sim::TunerKind;

void Feed(TunerBus& bus, const Writes& writes)
{
    for (uint8_t w : writes)
        bus.Write(w);
}

TEST(TunerBus, ThreeWireWordSetsBandAndDivider)
{
    TunerBus bus(TunerKind::ThreeWire);
    Feed(bus, ThreeWirePattern("0001000011011011011")); // band 1, N 1755
    ASSERT_TRUE(bus.Tuned());
    EXPECT_EQ(bus.ThreeWireWords(), 1);
    EXPECT_EQ(bus.LastWord(), 0x086DBu);
    EXPECT_EQ(bus.Setting().band, 1u);
    EXPECT_EQ(bus.Setting().divider, 1755u);
    EXPECT_DOUBLE_EQ(bus.Setting().oscillatorMHz, 87.75);
    EXPECT_DOUBLE_EQ(bus.Setting().pictureMHz, 49.75);
    EXPECT_TRUE(bus.Receives(49.75));
    EXPECT_FALSE(bus.Receives(57.75));
}

TEST(TunerBus, ThreeWireWordOfTheWrongLengthIsRefused)
{
    for (const char* bits : {"000100001101101101", "00010000110110110110", ""}) {
        TunerBus bus(TunerKind::ThreeWire);
        Feed(bus, ThreeWirePattern(bits));
        EXPECT_FALSE(bus.Tuned()) << bits;
        EXPECT_EQ(bus.RejectedTransfers(), 1) << bits;
    }
}

TEST(TunerBus, ThreeWireTakesBitsOnTheRisingClockOnly)
{
    // Data changes while the clock is high count for nothing; only the
    // level at the rising edge does. Word 0x40000 (band 8, divider 0) with
    // the data line toggled under every high clock.
    Writes w = {0x00, 0x10, 0x18, 0x1C, 0x14};
    for (int i = 0; i < 18; ++i)
        w.insert(w.end(), {0x10, 0x14, 0x1C});
    w.push_back(0x00);
    TunerBus bus(TunerKind::ThreeWire);
    Feed(bus, w);
    ASSERT_TRUE(bus.Tuned());
    EXPECT_EQ(bus.LastWord(), 0x40000u);
    EXPECT_EQ(bus.Setting().band, 8u);
    EXPECT_EQ(bus.Setting().divider, 0u);
}

struct MessageCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t divider;
    uint32_t band;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class TwoWireMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(TwoWireMessage, SetsTheSynthesizerInEitherOrder)
{
    TunerBus bus(TunerKind::TwoWire);
    Feed(bus, TwoWirePattern(GetParam().bytes));
    ASSERT_TRUE(bus.Tuned());
    EXPECT_EQ(bus.LastMessage(), GetParam().bytes);
    EXPECT_TRUE(bus.LastMessageAcknowledged());
    EXPECT_EQ(bus.TwoWireMessages(), 1);
    EXPECT_EQ(bus.Setting().divider, GetParam().divider);
    EXPECT_EQ(bus.Setting().band, GetParam().band);
    EXPECT_DOUBLE_EQ(bus.Setting().oscillatorMHz, GetParam().divider / 16.0);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, TwoWireMessage,
    ::testing::Values(MessageCase{"DividerFirst", {0xC0, 0x05, 0x8A, 0x8E, 0xA0}, 0x058A, 0xA0},
                      MessageCase{"ControlFirst", {0xC0, 0x8E, 0xA0, 0x0C, 0xF2}, 0x0CF2, 0xA0},
                      MessageCase{"Uhf", {0xC0, 0x38, 0x62, 0x8E, 0x30}, 0x3862, 0x30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TunerBus, TwoWireChannelFortyIsReceivedWithinHalfAStep)
{
    // Divider 12258: 766.125 MHz, picture 727.225, 25 kHz below 727.25.
    TunerBus bus(TunerKind::TwoWire);
    Feed(bus, TwoWirePattern({0xC0, 0x2F, 0xE2, 0x8E, 0x30}));
    EXPECT_NEAR(bus.Setting().pictureMHz, 727.225, 1e-9);
    EXPECT_TRUE(bus.Receives(727.25));
    // One step off (divider 12259, 62.5 kHz higher) is no longer this channel.
    Feed(bus, TwoWirePattern({0xC0, 0x2F, 0xE3, 0x8E, 0x30}));
    EXPECT_FALSE(bus.Receives(727.25));
}

TEST(TunerBus, BadMessagesAreRefused)
{
    const std::vector<std::vector<uint8_t>> bad = {
        {0xC2, 0x05, 0x8A, 0x8E, 0xA0}, // another address
        {0xC0, 0x05, 0x8A, 0x8F, 0xA0}, // wrong control byte
        {0xC0, 0x8F, 0xA0, 0x0C, 0xF2}, // wrong control byte, first
        {0xC0, 0x05, 0x8A, 0x8E},       // too short
        {0xC0, 0x05, 0x8A, 0x8E, 0xA0, 0x00},
    };
    for (const auto& message : bad) {
        TunerBus bus(TunerKind::TwoWire);
        Feed(bus, TwoWirePattern(message));
        EXPECT_FALSE(bus.Tuned());
        EXPECT_EQ(bus.RejectedTransfers(), 1);
        EXPECT_EQ(bus.LastMessage(), message);
    }
}

TEST(TunerBus, LiteralShortMessage)
{
    // Start, the address byte 1100 0000, its acknowledge clock, stop.
    const Writes w = {0x08, 0x0C, 0x04, 0x00,                         // start
                      0x08, 0x0C, 0x08, 0x08, 0x0C, 0x08,             // 1 1
                      0x00, 0x04, 0x00, 0x00, 0x04, 0x00, 0x00, 0x04, 0x00, // 0 0 0
                      0x00, 0x04, 0x00, 0x00, 0x04, 0x00, 0x00, 0x04, 0x00, // 0 0 0
                      0x04, 0x00,                                     // acknowledge clock
                      0x00, 0x04, 0x0C, 0x08};                        // stop
    TunerBus bus(TunerKind::TwoWire);
    Feed(bus, w);
    EXPECT_EQ(bus.LastMessage(), (std::vector<uint8_t>{0xC0}));
    EXPECT_TRUE(bus.LastMessageAcknowledged());
    EXPECT_EQ(bus.RejectedTransfers(), 1);
}

TEST(TunerBus, DataHighAtTheAcknowledgeClockSpoilsTheMessage)
{
    Writes w = TwoWirePattern({0xC0, 0x05, 0x8A, 0x8E, 0xA0});
    // First acknowledge clock (after start and 8 bits): raise data with it.
    const size_t ack = 4 + 8 * 3;
    ASSERT_EQ(w[ack], 0x04);
    w[ack] = 0x0C;
    TunerBus bus(TunerKind::TwoWire);
    Feed(bus, w);
    EXPECT_FALSE(bus.LastMessageAcknowledged());
    EXPECT_FALSE(bus.Tuned());
}

TEST(TunerBus, OnlyTheFittedKindTunes)
{
    TunerBus twoWire(TunerKind::TwoWire);
    Feed(twoWire, ThreeWirePattern("0001000011011011011"));
    EXPECT_FALSE(twoWire.Tuned());
    EXPECT_EQ(twoWire.ThreeWireWords(), 1);
    EXPECT_EQ(twoWire.IgnoredTransfers(), 1);
    // The three-wire traffic left no half message behind.
    Feed(twoWire, TwoWirePattern({0xC0, 0x05, 0x8A, 0x8E, 0xA0}));
    EXPECT_TRUE(twoWire.Tuned());

    TunerBus threeWire(TunerKind::ThreeWire);
    Feed(threeWire, TwoWirePattern({0xC0, 0x05, 0x8A, 0x8E, 0xA0}));
    EXPECT_FALSE(threeWire.Tuned());
    EXPECT_EQ(threeWire.TwoWireMessages(), 1);
}

TEST(TunerBus, ResetForgetsTheSetting)
{
    TunerBus bus(TunerKind::TwoWire);
    Feed(bus, TwoWirePattern({0xC0, 0x05, 0x8A, 0x8E, 0xA0}));
    bus.Reset();
    EXPECT_FALSE(bus.Tuned());
    EXPECT_EQ(bus.TwoWireMessages(), 0);
    EXPECT_EQ(bus.Fitted(), TunerKind::TwoWire);
}

} // namespace
