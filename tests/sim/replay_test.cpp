// A station playing a capture: its recorded timing, faster, as fast as the
// reader drains, once or in a loop; the configuration's capture option.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "format/capture_reader.h"
#include "sim/card_setup.h"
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
        {"station = 40, 1, speed=2", "line 1: speed and loop go with capture=PATH"},
        {"station = 40, 1, loop=yes, rate=300", "line 1: speed and loop go with capture=PATH"},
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
    capture::Capture c;
    for (int i = 0; i < 3; ++i) {
        CaptureRecord r;
        r.offsetUs = uint64_t(i) * 20000;
        r.packet[0] = 0xDF;
        r.packet[1] = uint8_t(i + 1);
        c.records.push_back(r);
    }
    sim::RigConfig config = sim::DefaultRigConfig();
    config.card.tunerType = 0;
    config.fitted = sim::TunerKind::ThreeWire;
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
