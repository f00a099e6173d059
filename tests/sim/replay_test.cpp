// A station playing a capture: its recorded timing, faster, as fast as the
// reader drains, once or in a loop; the configuration's capture option.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "format/capture_reader.h"
#include "sim/virtual_rig.h"
#include "sim/station.h"
#include "tests/tuner/bus_patterns.h"

namespace {

using sim::Replay;
using sim::Station;
using sim::StationConfig;

// A three-wire tuner set to channel 40 (765.25 MHz: N 15305, band 8).
void TuneTo40(sim::TunerBus& tuner)
{
    for (uint8_t w : ThreeWirePattern(Bits(8 * 32768 + 15305, 19)))
        tuner.Write(w);
}

sim::Packet Numbered(uint8_t n)
{
    sim::Packet p{};
    p[0] = 0xDF;
    p[1] = n;
    return p;
}

// Packets 1, 2, 3 recorded at 0, 100 ms and 250 ms.
Replay Recording(double speed, bool loop)
{
    Replay r;
    r.speed = speed;
    r.loop = loop;
    r.packets = {{0, Numbered(1)}, {100000, Numbered(2)}, {250000, Numbered(3)}};
    return r;
}

struct Bench {
    sim::VirtualCard card;
    sim::TunerBus tuner{sim::TunerKind::ThreeWire};
    Station station{StationConfig{40, 1, 25.0, 0.0, 1}};
    Bench() { TuneTo40(tuner); }
    // Packets waiting in the card, by their number byte; the FIFO is emptied.
    std::vector<int> Take()
    {
        std::vector<int> got;
        while (card.PendingPackets()) {
            card.Out(736, 2); // packet read
            std::vector<uint8_t> bytes;
            for (int i = 0; i < 41; ++i) {
                card.In(736 + 2);
                bytes.push_back(card.In(736));
            }
            got.push_back(bytes[1]);
        }
        return got;
    }
};

TEST(Replay, PlaysAtTheRecordedTimingAndFaster)
{
    // (speed, clock time, packets due by then)
    struct Case {
        double speed;
        uint64_t nowUs;
        std::vector<int> due;
    } cases[] = {
        {1.0, 0, {1}},          {1.0, 99999, {1}},      {1.0, 100000, {1, 2}}, {1.0, 249999, {1, 2}},
        {1.0, 250000, {1, 2, 3}}, {1.0, 10000000, {1, 2, 3}}, {2.0, 49999, {1}}, {2.0, 50000, {1, 2}},
        {2.0, 125000, {1, 2, 3}}, {0.5, 199999, {1}},   {0.5, 200000, {1, 2}},
    };
    for (const Case& c : cases) {
        Bench b;
        b.station.SetReplay(Recording(c.speed, false));
        b.station.Run(0, b.card, b.tuner); // the card takes the station in: the recording's time 0
        b.station.Run(c.nowUs, b.card, b.tuner);
        EXPECT_EQ(b.Take(), c.due) << "speed " << c.speed << " at " << c.nowUs;
        EXPECT_EQ(b.station.ReplayDone(), c.due.size() == 3) << c.speed << " " << c.nowUs;
    }
}

TEST(Replay, StartsWhenTheCardFirstTakesTheStationIn)
{
    Bench b;
    b.tuner.Reset(); // not tuned: nothing is played, nothing lost
    b.station.SetReplay(Recording(1.0, false));
    b.station.Run(5000000, b.card, b.tuner);
    EXPECT_EQ(b.station.Broadcast(), 0u);
    TuneTo40(b.tuner);
    b.station.Run(5000000, b.card, b.tuner); // the recording's time 0
    EXPECT_EQ(b.Take(), std::vector<int>{1});
    b.station.Run(5100000, b.card, b.tuner);
    EXPECT_EQ(b.Take(), std::vector<int>{2});
}

TEST(Replay, LoopsWithTheRecordedRhythm)
{
    // A pass lasts 250 ms + one mean spacing (125 ms): the second pass
    // plays 1, 2, 3 at 375, 475, 625 ms.
    Bench b;
    b.station.SetReplay(Recording(1.0, true));
    b.station.Run(0, b.card, b.tuner);
    b.station.Run(374999, b.card, b.tuner);
    EXPECT_EQ(b.Take(), (std::vector<int>{1, 2, 3}));
    b.station.Run(375000, b.card, b.tuner);
    EXPECT_EQ(b.Take(), std::vector<int>{1});
    b.station.Run(625000, b.card, b.tuner);
    EXPECT_EQ(b.Take(), (std::vector<int>{2, 3}));
    EXPECT_FALSE(b.station.ReplayDone());
    EXPECT_EQ(b.station.Broadcast(), 6u);
}

TEST(Replay, SpeedZeroFeedsABatchWhenTheReaderHasDrained)
{
    Replay r;
    r.speed = 0;
    for (int i = 0; i < 150; ++i)
        r.packets.push_back({uint64_t(i) * 1000000, Numbered(uint8_t(i))});
    Bench b;
    b.station.SetReplay(r);
    b.station.Run(0, b.card, b.tuner);
    EXPECT_EQ(b.card.PendingPackets(), sim::kReplayBatch);
    b.station.Run(1, b.card, b.tuner); // the FIFO still holds packets: nothing more
    EXPECT_EQ(b.card.PendingPackets(), sim::kReplayBatch);
    EXPECT_EQ(b.Take().front(), 0);

    // In interrupt operation, a reader that has switched the requests off
    // is draining: no batch until it switches them on again.
    for (uint8_t byte : {17, 255, 18, 0})
        b.card.Out(736, byte);
    b.station.Run(2, b.card, b.tuner);
    EXPECT_EQ(b.card.PendingPackets(), 0u);
    for (uint8_t byte : {18, 255})
        b.card.Out(736, byte);
    b.station.Run(3, b.card, b.tuner);
    EXPECT_EQ(b.card.PendingPackets(), sim::kReplayBatch);
    b.Take();
    // Tuned away, nothing is fed (and nothing lost); back on the channel, the rest.
    b.tuner.Reset();
    b.station.Run(4, b.card, b.tuner);
    EXPECT_EQ(b.station.Broadcast(), 2 * sim::kReplayBatch);
    TuneTo40(b.tuner);
    b.station.Run(4, b.card, b.tuner);
    EXPECT_EQ(b.Take().size(), 150 - 2 * sim::kReplayBatch);
    EXPECT_TRUE(b.station.ReplayDone());
    b.station.Run(5, b.card, b.tuner);
    EXPECT_EQ(b.card.PendingPackets(), 0u);
}

// Equal and backward offsets, and a speed that squeezes packets together,
// play one TV line (64 us) apart: (offsets, speed, clock time, packets due).
TEST(Replay, NeverCloserThanATvLine)
{
    struct Case {
        const char* what;
        std::vector<uint64_t> offsets;
        double speed;
        uint64_t nowUs;
        size_t due;
    } cases[] = {
        {"equal offsets, at once", {5, 5, 5, 5}, 1.0, 5, 1},
        {"equal offsets, one line later", {5, 5, 5, 5}, 1.0, 69, 2},
        {"equal offsets, all", {5, 5, 5, 5}, 1.0, 5 + 3 * 64, 4},
        {"equal offsets, not yet", {5, 5, 5, 5}, 1.0, 5 + 3 * 64 - 1, 3},
        {"a step back", {0, 1000, 10, 2000}, 1.0, 1063, 2},
        {"a step back, a line after", {0, 1000, 10, 2000}, 1.0, 1064, 3},
        {"a step back, then on time", {0, 1000, 10, 2000}, 1.0, 2000, 4},
        {"speed 1000", {0, 10000, 20000, 30000}, 1000.0, 127, 2},
        {"speed 1000, at line spacing", {0, 10000, 20000, 30000}, 1000.0, 192, 4},
    };
    for (const Case& c : cases) {
        Replay r;
        r.speed = c.speed;
        for (size_t i = 0; i < c.offsets.size(); ++i)
            r.packets.push_back({c.offsets[i], Numbered(uint8_t(i + 1))});
        Bench b;
        b.station.SetReplay(r);
        b.station.Run(0, b.card, b.tuner);
        for (uint64_t t = 1; t <= c.nowUs; ++t)
            b.station.Run(t, b.card, b.tuner);
        EXPECT_EQ(b.Take().size(), c.due) << c.what;
    }
}

// Damaged time stamps: a step back, or ahead by more than a day from the
// last offset played by, plays one TV line after the packet before, and the
// packets after it at their own offsets; the first step is kept with the
// record's number and both offsets. (offsets, clock times, packets due by
// each, steps, first step)
TEST(Replay, AStepInTheTimeStampsPlaysAsTheNextLine)
{
    constexpr uint64_t kDay = 86400000000ull;
    struct Case {
        const char* what;
        std::vector<uint64_t> offsets;
        std::vector<std::pair<uint64_t, size_t>> due;
        uint64_t steps;
        sim::ReplayStep first;
    } cases[] = {
        {"rising", {0, 1000, 2000}, {{1999, 2}, {2000, 3}}, 0, {}},
        {"a day ahead is no step", {0, kDay, kDay + 100}, {{kDay - 1, 1}, {kDay, 2}, {kDay + 100, 3}}, 0, {}},
        {"a day and a microsecond ahead", {0, 1000, 1000 + kDay + 1, 3000},
         {{1063, 2}, {1064, 3}, {2999, 3}, {3000, 4}}, 1, {3, 1000, 1000 + kDay + 1}},
        {"ahead, the first record", {kDay + 1, 500}, {{0, 1}, {499, 1}, {500, 2}}, 1, {1, 0, kDay + 1}},
        {"back, then ahead", {0, 1000, 10, ~uint64_t(0) - 1, 2000},
         {{1063, 2}, {1064, 3}, {1127, 3}, {1128, 4}, {1999, 4}, {2000, 5}}, 2, {3, 1000, 10}},
        // The offsets after a step measure from the last one played by
        // (1000), not from the step: 1500 is half a millisecond on.
        {"ahead, then a little later", {1000, 505445836783000000ull, 1500}, {{1063, 1}, {1064, 2}, {1499, 2}, {1500, 3}},
         1, {2, 1000, 505445836783000000ull}},
    };
    for (const Case& c : cases) {
        Replay r;
        r.speed = 1.0;
        for (size_t i = 0; i < c.offsets.size(); ++i)
            r.packets.push_back({c.offsets[i], Numbered(uint8_t(i + 1))});
        Bench b;
        b.station.SetReplay(r);
        b.station.Run(0, b.card, b.tuner);
        size_t got = 0;
        for (const auto& [now, due] : c.due) {
            b.station.Run(now, b.card, b.tuner);
            got += b.Take().size();
            EXPECT_EQ(got, due) << c.what << " at " << now;
        }
        EXPECT_TRUE(b.station.ReplayDone()) << c.what;
        EXPECT_EQ(b.station.ReplaySteps(), c.steps) << c.what;
        EXPECT_EQ(b.station.FirstReplayStep().record, c.first.record) << c.what;
        EXPECT_EQ(b.station.FirstReplayStep().fromUs, c.first.fromUs) << c.what;
        EXPECT_EQ(b.station.FirstReplayStep().toUs, c.first.toUs) << c.what;
    }
}

// 10 s of a packet every 10 ms with 50 records in the middle overwritten
// with random bytes: it plays to its end on time. The 50 play one line
// apart after record 500 (offset 4.99 s), record 551 at its 5.5 s.
TEST(Replay, ARunOfDamagedRecordsDoesNotStallThePlay)
{
    Replay r;
    r.speed = 1.0;
    std::mt19937_64 random(29);
    for (int i = 0; i < 1000; ++i) {
        uint64_t at = uint64_t(i) * 10000;
        if (i >= 500 && i < 550) {
            at = random();
            ASSERT_TRUE(at < 4990000 || at > 4990000 + kDamagedStepUs); // the fixture's damage is a step
        }
        r.packets.push_back({at, Numbered(uint8_t(i))});
    }
    const uint64_t firstDamaged = r.packets[500].atUs;
    Bench b;
    b.card.Config().fifoCapacity = 2000;
    b.station.SetReplay(r);
    b.station.Run(0, b.card, b.tuner);
    size_t got = 0;
    const std::pair<uint64_t, size_t> due[] = {
        {4990000, 500}, {4990000 + 50 * 64 - 1, 549}, {4990000 + 50 * 64, 550}, {5499999, 550}, {5500000, 551},
        {9989999, 999}, {9990000, 1000},
    };
    for (const auto& [now, count] : due) {
        b.station.Run(now, b.card, b.tuner);
        got += b.Take().size();
        EXPECT_EQ(got, count) << "at " << now;
    }
    EXPECT_TRUE(b.station.ReplayDone());
    EXPECT_EQ(b.station.ReplaySteps(), 50u);
    EXPECT_EQ(b.station.FirstReplayStep().record, 501u);
    EXPECT_EQ(b.station.FirstReplayStep().fromUs, 4990000u);
    EXPECT_EQ(b.station.FirstReplayStep().toUs, firstDamaged);
    EXPECT_EQ(b.card.LostPackets(), 0u);
}

// The gap cap, in seconds played: an hour's silence (a lunch break) plays
// in 2 s at any speed, and the packets after it keep their spacing; the
// lead-in before the first packet is a gap too. (speed, offsets, clock
// times, packets due by each)
TEST(Replay, MaxGapCapsEveryGap)
{
    constexpr uint64_t kHour = 3600000000ull;
    struct Case {
        double speed;
        std::vector<uint64_t> offsets;
        std::vector<std::pair<uint64_t, size_t>> due;
    } cases[] = {
        {1.0, {0, 1000, 1000 + kHour, 2000 + kHour}, {{2000999, 2}, {2001000, 3}, {2001999, 3}, {2002000, 4}}},
        // At speed 10 the cap is 20 s of recording: 1000 + 20 s, then 1 ms later, over 10.
        {10.0, {0, 1000, 1000 + kHour, 2000 + kHour}, {{100, 2}, {2000099, 2}, {2000100, 3}, {2000199, 3}, {2000200, 4}}},
        {1.0, {kHour, kHour + 1000}, {{1999999, 0}, {2000000, 1}, {2001000, 2}}},
        // Gaps under the cap are untouched.
        {1.0, {0, 1500000, 3000000}, {{1499999, 1}, {1500000, 2}, {3000000, 3}}},
    };
    for (const Case& c : cases) {
        Replay r;
        r.speed = c.speed;
        r.maxGapS = 2.0;
        for (size_t i = 0; i < c.offsets.size(); ++i)
            r.packets.push_back({c.offsets[i], Numbered(uint8_t(i + 1))});
        Bench b;
        b.station.SetReplay(r);
        b.station.Run(0, b.card, b.tuner);
        // Run(0) plays what is due at 0.
        size_t got = b.Take().size();
        for (const auto& [now, count] : c.due) {
            b.station.Run(now, b.card, b.tuner);
            got += b.Take().size();
            EXPECT_EQ(got, count) << "speed " << c.speed << " at " << now;
        }
        EXPECT_TRUE(b.station.ReplayDone()) << c.speed;
    }
}

// In a loop the gap cap and the steps hold in every pass; the steps are
// counted once. A pass of 0, 1 h (capped to 1 s), a step back to 1 h - 10 s:
// played 0, 1 s, 1 s + a line; a pass lasts 1 s + the mean spacing 0.5 s.
TEST(Replay, LoopedRecordingKeepsItsCapAndCountsItsStepsOnce)
{
    Replay r;
    r.speed = 1.0;
    r.loop = true;
    r.maxGapS = 1.0;
    r.packets = {{0, Numbered(1)}, {3600000000ull, Numbered(2)}, {3590000000ull, Numbered(3)}};
    Bench b;
    b.station.SetReplay(r);
    b.station.Run(0, b.card, b.tuner);
    b.station.Run(1000064, b.card, b.tuner);
    EXPECT_EQ(b.Take(), (std::vector<int>{1, 2, 3}));
    b.station.Run(1499999, b.card, b.tuner);
    EXPECT_EQ(b.Take(), std::vector<int>{});
    b.station.Run(1500000, b.card, b.tuner);
    EXPECT_EQ(b.Take(), std::vector<int>{1});
    b.station.Run(2500064, b.card, b.tuner);
    EXPECT_EQ(b.Take(), (std::vector<int>{2, 3}));
    EXPECT_EQ(b.station.ReplaySteps(), 1u);
}

// A stamp that jumps and comes back is damage whatever bit flipped: it
// plays one TV line after the packet before, once told; a lunch break (the
// stamps stay on the new time) stays a silence. (offsets, clock times,
// packets due by each, steps, first step's record)
TEST(Replay, AStampThatJumpsAndComesBackPlaysAsTheNextLine)
{
    struct Case {
        const char* what;
        std::vector<uint64_t> offsets;
        std::vector<std::pair<uint64_t, size_t>> due;
        uint64_t steps;
        uint64_t firstRecord;
    } cases[] = {
        {"bit 33", {0, 1000, 2000 | (1ull << 33), 3000, 4000}, {{1063, 2}, {1064, 3}, {2999, 3}, {3000, 4}, {4000, 5}},
         1, 3},
        {"bit 30", {0, 1000, 2000 | (1ull << 30), 3000, 4000}, {{1063, 2}, {1064, 3}, {2999, 3}, {3000, 4}, {4000, 5}},
         1, 3},
        {"bit 21 (2.1 s)", {0, 1000, 2000 | (1ull << 21), 3000}, {{1063, 2}, {1064, 3}, {3000, 4}}, 1, 3},
        {"a lunch break", {0, 1000, 5400000000ull, 5400001000ull},
         {{5399999999ull, 2}, {5400000000ull, 3}, {5400000999ull, 3}, {5400001000ull, 4}}, 0, 0},
        {"a lunch break, the last record", {0, 1000, 5400000000ull}, {{5399999999ull, 2}, {5400000000ull, 3}}, 0, 0},
    };
    for (const Case& c : cases) {
        Replay r;
        r.speed = 1.0;
        for (size_t i = 0; i < c.offsets.size(); ++i)
            r.packets.push_back({c.offsets[i], Numbered(uint8_t(i + 1))});
        Bench b;
        b.station.SetReplay(r);
        b.station.Run(0, b.card, b.tuner);
        size_t got = 0;
        for (const auto& [now, due] : c.due) {
            b.station.Run(now, b.card, b.tuner);
            got += b.Take().size();
            EXPECT_EQ(got, due) << c.what << " at " << now;
        }
        EXPECT_TRUE(b.station.ReplayDone()) << c.what;
        EXPECT_EQ(b.station.ReplaySteps(), c.steps) << c.what;
        EXPECT_EQ(b.station.FirstReplayStep().record, c.firstRecord) << c.what;
        if (c.steps) {
            EXPECT_EQ(b.station.FirstReplayStep().fromUs, c.offsets[c.firstRecord - 2]) << c.what;
            EXPECT_EQ(b.station.FirstReplayStep().toUs, c.offsets[c.firstRecord - 1]) << c.what;
        }
    }
}

// max_gap holds at a loop's seam: two packets at 1 s and 1.04 s, capped at
// 0.5 s, play at 0.5 s and 0.54 s; the seam (the lead-in of 0.5 s as capped
// and one spacing of 40 ms) is capped to 0.5 s, so the second pass plays at
// 1.04 s and 1.08 s, the third at 1.58 s and 1.62 s.
TEST(Replay, MaxGapHoldsAtTheLoopsSeam)
{
    Replay r;
    r.speed = 1.0;
    r.loop = true;
    r.maxGapS = 0.5;
    r.packets = {{1000000, Numbered(1)}, {1040000, Numbered(2)}};
    Bench b;
    b.station.SetReplay(r);
    b.station.Run(0, b.card, b.tuner);
    const std::pair<uint64_t, std::vector<int>> due[] = {
        {499999, {}}, {500000, {1}}, {540000, {2}}, {1039999, {}}, {1040000, {1}},
        {1080000, {2}}, {1579999, {}}, {1580000, {1}}, {1620000, {2}},
    };
    for (const auto& [now, packets] : due) {
        b.station.Run(now, b.card, b.tuner);
        EXPECT_EQ(b.Take(), packets) << "at " << now;
    }
}

// A cap below a microsecond of recording time is a cap of 1 us, not none: a
// silence of 10 s plays in one TV line.
TEST(Replay, AGapCapBelowAMicrosecondIsStillACap)
{
    for (double maxGapS : {1e-7, 1e-9}) {
        Replay r;
        r.speed = 1.0;
        r.maxGapS = maxGapS;
        r.packets = {{0, Numbered(1)}, {10000000, Numbered(2)}};
        Bench b;
        b.station.SetReplay(r);
        b.station.Run(0, b.card, b.tuner);
        b.station.Run(63, b.card, b.tuner);
        EXPECT_EQ(b.Take(), std::vector<int>{1}) << maxGapS;
        b.station.Run(64, b.card, b.tuner);
        EXPECT_EQ(b.Take(), std::vector<int>{2}) << maxGapS;
        EXPECT_TRUE(b.station.ReplayDone()) << maxGapS;
    }
}

// A looped recording whose packets share one offset (5 us): each pass lasts
// a line per packet, so a second holds packets at 5 + 64 k us, k = 0..15624,
// and a run ends (no flood, no hang).
TEST(Replay, LoopOfOneInstantIsPacedByTheLine)
{
    Replay r;
    r.speed = 1.0;
    r.loop = true;
    r.packets = {{5, Numbered(1)}, {5, Numbered(2)}};
    Bench b;
    b.card.Config().fifoCapacity = 100000;
    b.station.SetReplay(r);
    b.station.Run(0, b.card, b.tuner);
    b.station.Run(1000000, b.card, b.tuner);
    EXPECT_EQ(b.station.Broadcast(), 15625u);
    const std::vector<int> got = b.Take();
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ((std::vector<int>(got.begin(), got.begin() + 4)), (std::vector<int>{1, 2, 1, 2}));
}

class ReplayConfig : public ::testing::Test {
protected:
    std::string dir = ::testing::TempDir();
    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir + name, std::ios::binary) << bytes;
        return dir + name;
    }
    // Packets DF 01, DF 02, ... at the given offsets.
    static capture::Capture CaptureAt(std::initializer_list<uint64_t> offsets)
    {
        capture::Capture c;
        int i = 0;
        for (uint64_t offset : offsets) {
            CaptureRecord r;
            r.offsetUs = offset;
            r.packet[0] = 0xDF;
            r.packet[1] = uint8_t(++i);
            c.records.push_back(r);
        }
        return c;
    }
    // The default rig with the three-wire tuner that TuneTo40 programs.
    static sim::RigConfig ThreeWireRig()
    {
        sim::RigConfig config = sim::DefaultRigConfig();
        config.card.tunerType = 0;
        config.fitted = sim::TunerKind::ThreeWire;
        return config;
    }
};

TEST_F(ReplayConfig, CaptureOptionsAndTheirErrors)
{
    capture::Capture c;
    c.records.resize(2);
    c.records[1].offsetUs = 40000;
    c.records[1].packet[0] = 0xDF;
    Write("replay_good.vxc", capture::EncodeCapture(c));
    Write("replay_text.vxc", "DF 02 49\n");
    Write("replay_cut.vxc", capture::EncodeCapture(c).substr(0, 30));

    sim::RigConfig config = sim::DefaultRigConfig();
    std::string error;
    const std::string path = Write("replay.conf", "station = 40, 1, capture=replay_good.vxc, speed=0, loop=yes\n");
    ASSERT_TRUE(sim::LoadRigConfig(path, &config, &error)) << error;
    ASSERT_EQ(config.stations.size(), 1u);
    EXPECT_EQ(config.stations[0].captureFile, dir + "replay_good.vxc");
    EXPECT_EQ(config.stations[0].speed, 0.0);
    EXPECT_TRUE(config.stations[0].loop);
    EXPECT_EQ(config.stations[0].maxGapS, 0.0);
    ASSERT_TRUE(sim::LoadRigConfig(Write("replay_gap.conf", "station = 40, 1, capture=replay_good.vxc, max_gap=2.5\n"),
                                   &config, &error))
        << error;
    EXPECT_EQ(config.stations[0].maxGapS, 2.5);

    struct Case {
        const char* line;
        std::string error;
    } cases[] = {
        {"station = 40, 1, capture=replay_text.vxc",
         "capture file " + dir + "replay_text.vxc: not a capture file (wrong magic)"},
        {"station = 40, 1, capture=replay_cut.vxc",
         "capture file " + dir + "replay_cut.vxc: truncated header: 30 of 64 bytes"},
        {"station = 40, 1, capture=replay_none.vxc", "capture file " + dir + "replay_none.vxc: cannot read " + dir +
                                                         "replay_none.vxc"},
        {"station = 40, 1, capture=replay_good.vxc, speed=-1", "line 1: bad station option 'speed=-1'"},
        {"station = 40, 1, capture=replay_good.vxc, loop=maybe", "line 1: bad station option 'loop=maybe'"},
        {"station = 40, 1, speed=2", "line 1: speed, loop and max_gap go with capture=PATH"},
        {"station = 40, 1, loop=yes, rate=300", "line 1: speed, loop and max_gap go with capture=PATH"},
        {"station = 40, 1, max_gap=5", "line 1: speed, loop and max_gap go with capture=PATH"},
        {"station = 40, 1, capture=replay_good.vxc, max_gap=0", "line 1: bad station option 'max_gap=0'"},
        {"station = 40, 1, capture=replay_good.vxc, max_gap=x", "line 1: bad station option 'max_gap=x'"},
        {"station = 40, 1, capture=replay_good.vxc, packets=p.txt",
         "line 1: a station plays packets=PATH or capture=PATH, not both"},
    };
    for (const Case& k : cases) {
        sim::RigConfig other = sim::DefaultRigConfig();
        EXPECT_FALSE(sim::LoadRigConfig(Write("replay_bad.conf", std::string(k.line) + "\n"), &other, &error))
            << k.line;
        EXPECT_EQ(error, k.error) << k.line;
    }
}

TEST_F(ReplayConfig, TheRigPlaysTheCapture)
{
    const capture::Capture c = CaptureAt({0, 20000, 40000});
    sim::RigConfig config = ThreeWireRig();
    std::string error;
    ASSERT_TRUE(sim::ParseRigConfig("station = 40, 1, capture=" + Write("replay_rig.vxc", capture::EncodeCapture(c)),
                                    &config, &error))
        << error;
    sim::VirtualRig rig(config);
    TuneTo40(rig.Tuner());
    rig.Card().Advance(20000);
    EXPECT_EQ(rig.Card().PendingPackets(), 1u); // the recording starts at the first step after tuning
    rig.Card().Advance(40000);
    EXPECT_EQ(rig.Card().PendingPackets(), 3u);
    EXPECT_TRUE(rig.Stations()[0].ReplayDone());
}

// Through the rig from a file: a record stamped 10^15 us (damage) plays one
// line after the packet before, and max_gap=1 plays an hour's silence in a
// second: packets at 0, 64 us, and 1 s.
TEST_F(ReplayConfig, TheRigPlaysDamagedStampsAndCapsGaps)
{
    const capture::Capture c = CaptureAt({0, 1000000000000000ull, 3600000000ull});
    sim::RigConfig config = ThreeWireRig();
    std::string error;
    ASSERT_TRUE(sim::ParseRigConfig("station = 40, 1, max_gap=1, capture=" +
                                        Write("replay_damaged.vxc", capture::EncodeCapture(c)),
                                    &config, &error))
        << error;
    sim::VirtualRig rig(config);
    TuneTo40(rig.Tuner());
    rig.Card().Advance(1000); // the recording's time 0 at the first step after tuning
    EXPECT_EQ(rig.Card().PendingPackets(), 1u);
    rig.Card().Advance(100);
    EXPECT_EQ(rig.Card().PendingPackets(), 2u);
    rig.Card().Advance(998000);
    EXPECT_EQ(rig.Card().PendingPackets(), 2u);
    rig.Card().Advance(2000);
    EXPECT_EQ(rig.Card().PendingPackets(), 3u);
    EXPECT_TRUE(rig.Stations()[0].ReplayDone());
    EXPECT_EQ(rig.Stations()[0].ReplaySteps(), 1u);
    EXPECT_EQ(rig.Stations()[0].FirstReplayStep().record, 2u);
}

// A capture many read buffers long, played as fast as the reader drains:
// every record reaches the card, in order, from a file the rig reads as it
// plays; in a loop it starts again at the first.
TEST_F(ReplayConfig, TheRigStreamsALongCapture)
{
    constexpr int kCount = 20000; // 980 KB, 39 read buffers
    std::string bytes;
    {
        capture::Capture c;
        for (int i = 0; i < kCount; ++i) {
            CaptureRecord r;
            r.offsetUs = uint64_t(i) * 3333;
            r.packet[0] = 0xDF;
            r.packet[1] = uint8_t(i);
            r.packet[2] = uint8_t(i >> 8);
            c.records.push_back(r);
        }
        bytes = capture::EncodeCapture(c);
    }
    ASSERT_GT(bytes.size(), 30 * capture::CaptureReader::kBufferRecords * kCaptureRecordSize);
    const std::string file = Write("replay_long.vxc", bytes);
    for (bool loop : {false, true}) {
        sim::RigConfig config = sim::DefaultRigConfig();
        config.card.tunerType = 0;
        config.fitted = sim::TunerKind::ThreeWire;
        std::string error;
        ASSERT_TRUE(sim::ParseRigConfig(std::string("station = 40, 1, speed=0, capture=") + file +
                                            (loop ? ", loop=yes" : ""),
                                        &config, &error))
            << error;
        sim::VirtualRig rig(config);
        TuneTo40(rig.Tuner());
        int next = 0;
        bool inOrder = true;
        for (int step = 0; step < 2 * kCount && next < kCount + 10; ++step) {
            rig.Card().Advance(1000);
            while (rig.Card().PendingPackets()) {
                rig.Card().Out(736, 2);
                std::vector<uint8_t> p;
                for (int i = 0; i < 41; ++i) {
                    rig.Card().In(736 + 2);
                    p.push_back(rig.Card().In(736));
                }
                const int n = p[1] | p[2] << 8;
                inOrder = inOrder && n == next % kCount;
                ++next;
            }
            if (!loop && rig.Stations()[0].ReplayDone())
                break;
        }
        EXPECT_TRUE(inOrder) << loop;
        if (loop)
            EXPECT_GE(next, kCount + 10);
        else
            EXPECT_EQ(next, kCount);
        EXPECT_EQ(rig.Card().LostPackets(), 0u);
    }
}

} // namespace
