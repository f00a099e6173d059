// The virtual receiver's configuration text and the assembled rig.
#include "sim/card_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/tuner/bus_patterns.h"

namespace {

using sim::RigConfig;

TEST(RigConfig, DefaultsAreAnInterruptCardWithATwoWireTunerAndOneStation)
{
    RigConfig c = sim::DefaultRigConfig();
    EXPECT_EQ(c.card.base, 736);
    EXPECT_EQ(c.card.kind, 202);
    EXPECT_NE(c.card.version, 0);
    EXPECT_EQ(c.card.features & 2, 2);
    EXPECT_EQ(c.card.irq, 10);
    EXPECT_EQ(c.card.tunerType, 1);
    ASSERT_EQ(c.stations.size(), 1u);
    EXPECT_EQ(c.stations[0].station.channel, 40);
    EXPECT_EQ(c.stations[0].station.magazine, 1);
}

TEST(RigConfig, ReadsEveryKey)
{
    RigConfig c = sim::DefaultRigConfig();
    std::string error;
    ASSERT_TRUE(sim::ParseRigConfig("# a polled card\n"
                                    "PORT = 0x1E0\n"
                                    "kind=74\n"
                                    "version = 0   # no interrupts\n"
                                    "features = none\n"
                                    "tuner = three-wire\n"
                                    "fitted = two-wire\n"
                                    "irq = 5\n"
                                    "accept_delay = 3\n"
                                    "reply_delay = never\n"
                                    "end_status = 2\n"
                                    "fifo = 16\n"
                                    "station = 13, 2, rate=50, ber=0.001, seed=9, packets=/tmp/p.txt\n"
                                    "station = 61,0\n"
                                    "log_ports = yes\n"
                                    "driver_log = /tmp/driver.log\n"
                                    "present = no\n",
                                    &c, &error))
        << error;
    EXPECT_EQ(c.card.base, 480);
    EXPECT_EQ(c.card.kind, 74);
    EXPECT_EQ(c.card.version, 0);
    EXPECT_EQ(c.card.features, sim::kNever);
    EXPECT_EQ(c.card.tunerType, 0);
    ASSERT_TRUE(c.fitted.has_value());
    EXPECT_EQ(*c.fitted, sim::TunerKind::TwoWire);
    EXPECT_EQ(c.card.irq, 5);
    EXPECT_EQ(c.card.acceptDelay, 3);
    EXPECT_EQ(c.card.replyDelay, sim::kNever);
    EXPECT_EQ(c.card.endStatus, 2);
    EXPECT_EQ(c.card.fifoCapacity, 16u);
    EXPECT_FALSE(c.card.present);
    EXPECT_TRUE(c.logPorts);
    EXPECT_EQ(c.driverLog, "/tmp/driver.log");
    ASSERT_EQ(c.stations.size(), 2u);
    EXPECT_EQ(c.stations[0].station.channel, 13);
    EXPECT_EQ(c.stations[0].station.magazine, 2);
    EXPECT_EQ(c.stations[0].station.packetsPerSecond, 50.0);
    EXPECT_EQ(c.stations[0].station.bitErrorRate, 0.001);
    EXPECT_EQ(c.stations[0].station.seed, 9u);
    EXPECT_EQ(c.stations[0].packetsFile, "/tmp/p.txt");
    EXPECT_EQ(c.stations[1].station.channel, 61);
    EXPECT_EQ(c.stations[1].station.magazine, 0);
}

TEST(RigConfig, TunerReplyMayBeAnyByteOrNone)
{
    for (auto [text, reply] : {std::pair{"tuner = 2", 2}, {"tuner = none", sim::kNever}, {"tuner=two-wire", 1}}) {
        RigConfig c = sim::DefaultRigConfig();
        std::string error;
        ASSERT_TRUE(sim::ParseRigConfig(text, &c, &error)) << error;
        EXPECT_EQ(c.card.tunerType, reply) << text;
    }
    EXPECT_EQ(sim::FittedTunerFor(1), sim::TunerKind::TwoWire);
    EXPECT_EQ(sim::FittedTunerFor(2), sim::TunerKind::ThreeWire);
}

TEST(RigConfig, StationNoneLeavesNoStation)
{
    RigConfig c = sim::DefaultRigConfig();
    std::string error;
    ASSERT_TRUE(sim::ParseRigConfig("station = none", &c, &error));
    EXPECT_TRUE(c.stations.empty());
}

TEST(RigConfig, ErrorsNameTheLine)
{
    const char* bad[] = {"colour = red", "port = 73x", "kind = 300", "irq = 16", "station = 58, 1",
                         "station = 40", "station = 40, 8", "station = 40, 1, speed=3", "version = -1",
                         "just words"};
    for (const char* text : bad) {
        RigConfig c = sim::DefaultRigConfig();
        std::string error;
        EXPECT_FALSE(sim::ParseRigConfig(std::string("port = 736\n") + text, &c, &error)) << text;
        EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
    }
}

TEST(PacketText, OnePacketALine)
{
    std::string line(82, '0');
    line.replace(0, 2, "DF");
    std::string spaced = "df";
    for (int i = 1; i < 41; ++i)
        spaced += " " + std::string(i == 40 ? "ff" : "01");
    std::vector<sim::Packet> packets;
    std::string error;
    ASSERT_TRUE(sim::ParsePacketText("# packets\n" + line + "\n\n" + spaced + "\n", &packets, &error)) << error;
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0][0], 0xDF);
    EXPECT_EQ(packets[0][1], 0x00);
    EXPECT_EQ(packets[1][1], 0x01);
    EXPECT_EQ(packets[1][40], 0xFF);
    EXPECT_FALSE(sim::ParsePacketText("DF 00", &packets, &error));
    EXPECT_FALSE(sim::ParsePacketText(line + "zz", &packets, &error));
}

TEST(VirtualRig, TunerPortFeedsTheTunerAndTheClockRunsTheStations)
{
    sim::VirtualRig rig; // two-wire tuner, station on 40, magazine 1
    const uint16_t tunerPort = rig.Card().Config().base + 1;
    for (uint8_t w : TwoWirePattern({0xC0, 0x2F, 0xE2, 0x8E, 0x30})) // channel 40, divider 12258
        rig.Card().Out(tunerPort, w);
    ASSERT_TRUE(rig.Tuner().Tuned());
    rig.Card().Advance(1'000'000);
    EXPECT_EQ(rig.Stations()[0].Received(), 26u); // 25 a second, the first at 0
    EXPECT_EQ(rig.Card().PendingPackets(), 26u);
    rig.Reset();
    EXPECT_FALSE(rig.Tuner().Tuned());
    EXPECT_EQ(rig.Card().PendingPackets(), 0u);
    EXPECT_EQ(rig.Stations()[0].Broadcast(), 0u);
}

} // namespace

namespace {

TEST(RigConfigFile, PacketFilesAreFoundNextToTheConfigurationAndChecked)
{
    std::string dir = ::testing::TempDir() + "rig_config_test/";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "good.packets") << std::string(82, 'D') << "\n";
    std::ofstream(dir + "bad.packets") << "DF 00\n";
    std::ofstream(dir + "good.conf") << "station = 40, 1, packets=good.packets\n";
    std::ofstream(dir + "bad.conf") << "station = 40, 1, packets=bad.packets\n";
    std::ofstream(dir + "missing.conf") << "station = 40, 1, packets=none.packets\n";

    RigConfig c = sim::DefaultRigConfig();
    std::string error;
    ASSERT_TRUE(sim::LoadRigConfig(dir + "good.conf", &c, &error)) << error;
    EXPECT_EQ(c.stations[0].packetsFile, dir + "good.packets");
    sim::VirtualRig rig(c);
    rig.Card().Advance(0);
    ASSERT_EQ(rig.Stations()[0].Broadcast(), 1u);

    for (const char* name : {"bad.conf", "missing.conf"}) {
        RigConfig d = sim::DefaultRigConfig();
        EXPECT_FALSE(sim::LoadRigConfig(dir + name, &d, &error)) << name;
        EXPECT_NE(error.find("packets file"), std::string::npos) << error;
    }
    EXPECT_FALSE(sim::LoadRigConfig(dir + "absent.conf", &c, &error));
}

TEST(VirtualRigBroadcast, FactoryFeedsStationsWithoutAPacketsFile)
{
    RigConfig c = sim::DefaultRigConfig();
    std::string error;
    ASSERT_TRUE(sim::ParseRigConfig("station = 40, 3, broadcast=test\n", &c, &error)) << error;
    EXPECT_EQ(c.stations[0].broadcast, "test");
    std::string asked;
    sim::VirtualRig rig(c, [&](const sim::StationEntry& entry) -> sim::PacketSource {
        asked = entry.broadcast;
        return [] { return sim::Packet{0x42}; };
    });
    EXPECT_EQ(asked, "test");
    for (uint8_t w : TwoWirePattern({0xC0, 0x2F, 0xE2, 0x8E, 0x30}))
        rig.Card().Out(737, w);
    rig.Card().Advance(0);
    ASSERT_EQ(rig.Card().PendingPackets(), 1u);
    rig.Card().Out(736, 2);
    EXPECT_EQ(rig.Card().In(736), 0x42);
}

// The default broadcast's market options on a station line, and a value
// out of range failing the line with the option's own reason.
TEST(VirtualRigBroadcast, MarketOptionsOnTheStationLine)
{
    RigConfig c = sim::DefaultRigConfig();
    std::string error;
    ASSERT_TRUE(sim::ParseRigConfig(
        "station = 40, 1, rate=300, start=09:10:00, date=19990105, pace=60, market_seed=7, seed=3\n", &c, &error))
        << error;
    const sim::StationEntry& e = c.stations[0];
    EXPECT_EQ(e.market.startS, 9 * 3600 + 10 * 60);
    EXPECT_EQ(e.market.date, 19990105u);
    EXPECT_EQ(e.market.pace, 60.0);
    EXPECT_EQ(e.market.marketSeed, 7u);
    EXPECT_EQ(e.station.seed, 3u) << "seed= stays the bit errors'";
    const sim::StationEntry plain = sim::StationEntry{};
    EXPECT_EQ(plain.market.startS, 10 * 3600 + 5 * 60);
    EXPECT_EQ(plain.market.date, 19980610u);
    EXPECT_EQ(plain.market.pace, 1.0);

    const std::pair<const char*, const char*> bad[] = {
        {"station = 40, 1, pace=0\n", "pace is a number from 1 to 3600"},
        {"station = 40, 1, start=25:00:00\n", "start is HH:MM:SS"},
        {"station = 40, 1, date=19980631\n", "date is YYYYMMDD"},
        {"station = 40, 1, market_seed=x\n", "market_seed is a number"},
    };
    for (const auto& [text, why] : bad) {
        RigConfig d = sim::DefaultRigConfig();
        EXPECT_FALSE(sim::ParseRigConfig(text, &d, &error)) << text;
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
}

} // namespace
