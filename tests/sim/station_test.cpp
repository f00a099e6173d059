// Stations: the channel raster, the broadcast timetable, reception only on
// the station's channel, the decoder's magazine filter and bit errors.
#include "sim/station.h"

#include <gtest/gtest.h>

#include "tests/tuner/bus_patterns.h"

namespace {

using sim::Station;
using sim::StationConfig;
using sim::TunerBus;
using sim::TunerKind;
using sim::VirtualCard;

TEST(Raster, PictureCarriers)
{
    struct {
        int channel;
        double mhz;
    } cases[] = {{1, 49.75},   {3, 65.75},   {4, 77.25},  {5, 85.25},   {6, 168.25}, {12, 216.25},
                 {13, 471.25}, {24, 559.25}, {25, 607.25}, {40, 727.25}, {57, 863.25}, {58, 0.0},
                 {60, 0.0},    {61, 112.25}, {67, 160.25}, {68, 224.25}, {97, 456.25}, {98, 0.0},
                 {100, 0.0},   {101, 567.25}, {105, 599.25}, {0, 0.0},   {106, 0.0},   {-1, 0.0}};
    for (auto c : cases)
        EXPECT_EQ(sim::PictureCarrierMHz(c.channel), c.mhz) << c.channel;
}

// A three-wire tuner set to channel 40 (765.25 MHz: N 15305, band 8).
void TuneTo40(TunerBus& tuner)
{
    for (uint8_t w : ThreeWirePattern(Bits(8 * 32768 + 15305, 19)))
        tuner.Write(w);
}

struct Bench {
    VirtualCard card;
    TunerBus tuner{TunerKind::ThreeWire};
};

TEST(Station, BroadcastsOnItsTimetableAndIsReceivedOnlyOnItsChannel)
{
    Bench b;
    Station station(StationConfig{40, 1, 100.0, 0.0, 1});
    station.Run(1'000'000, b.card, b.tuner); // packets at 0, 10 ms, ..., 1 s
    EXPECT_EQ(station.Broadcast(), 101u);
    EXPECT_EQ(station.Received(), 0u);
    EXPECT_EQ(b.card.PendingPackets(), 0u);

    TuneTo40(b.tuner);
    ASSERT_TRUE(station.Receivable(b.tuner));
    station.Run(1'500'000, b.card, b.tuner);
    EXPECT_EQ(station.Broadcast(), 151u);
    EXPECT_EQ(station.Received(), 50u);
    EXPECT_EQ(b.card.PendingPackets(), 50u);
}

TEST(Station, AnotherChannelIsNotReceived)
{
    Bench b;
    TuneTo40(b.tuner);
    Station station(StationConfig{41, 1, 100.0, 0.0, 1});
    EXPECT_FALSE(station.Receivable(b.tuner));
    station.Run(1'000'000, b.card, b.tuner);
    EXPECT_EQ(station.Received(), 0u);
}

TEST(Station, DecoderFilterDecides)
{
    Bench b;
    TuneTo40(b.tuner);
    const uint16_t base = b.card.Config().base;
    for (uint8_t byte : {9, 0, 4, 7, 39, 3, 2}) // receive magazine 2
        b.card.Out(base, byte);
    Station one(StationConfig{40, 1, 100.0, 0.0, 1});
    Station two(StationConfig{40, 2, 100.0, 0.0, 1});
    one.Run(99'999, b.card, b.tuner);
    two.Run(99'999, b.card, b.tuner);
    EXPECT_EQ(one.Received(), 10u);
    EXPECT_EQ(one.Passed(), 0u);
    EXPECT_EQ(two.Passed(), 10u);
    EXPECT_EQ(b.card.PendingPackets(), 10u);
}

TEST(Station, PlaceholderPacketsCarryTheMarkerAndDiffer)
{
    sim::PacketSource source = sim::PlaceholderSource();
    sim::Packet previous = source();
    for (int i = 0; i < 1000; ++i) {
        sim::Packet p = source();
        EXPECT_EQ(p[0], 0xDF);
        EXPECT_NE(p, previous);
        previous = p;
    }
}

TEST(Station, CyclingSourceRepeatsItsPackets)
{
    sim::Packet a{}, c{};
    a[0] = 1;
    c[0] = 2;
    sim::PacketSource source = sim::CyclingSource({a, c});
    EXPECT_EQ(source(), a);
    EXPECT_EQ(source(), c);
    EXPECT_EQ(source(), a);
}

TEST(Station, BitErrorsAtTheirRateAndRepeatable)
{
    auto run = [](uint32_t seed) {
        Bench b;
        b.card.Config().fifoCapacity = 100000;
        TuneTo40(b.tuner);
        sim::Packet zero{};
        Station station(StationConfig{40, 1, 1000.0, 0.01, seed}, [zero] { return zero; });
        station.Run(999'999, b.card, b.tuner); // 1000 packets, 328000 bits
        uint64_t flipped = 0;
        std::vector<uint8_t> bytes;
        while (b.card.PendingPackets()) {
            b.card.Out(b.card.Config().base, 2);
            for (int i = 0; i < 41; ++i) {
                uint8_t v = b.card.In(b.card.Config().base);
                bytes.push_back(v);
                flipped += __builtin_popcount(v);
            }
        }
        EXPECT_EQ(flipped, station.BitErrors());
        return bytes;
    };
    std::vector<uint8_t> first = run(7);
    uint64_t flipped = 0;
    for (uint8_t v : first)
        flipped += __builtin_popcount(v);
    EXPECT_GT(flipped, 2900u); // 3280 expected; 5 standard deviations each side
    EXPECT_LT(flipped, 3570u);
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

} // namespace
