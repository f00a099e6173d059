// The default broadcast's trading day: its records' layouts as
// docs/broadcast.md gives them, its clock, its row numbering past 256, the
// same packets for the same options, the limits and the calendar worked by
// hand, and the new items delivered by the library without item entries of
// their own. (The market's rules over a whole day are market_check.py's,
// run on a capture by the tests carousel.market_*.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "include/vxlrcv.h"
#include "receiver/config/config_state.h"
#include "sim/carousel/classic_broadcast.h"
#include "sim/carousel/default_broadcast.h"
#include "sim/carousel/market.h"
#include "tests/packets/decode_one.h"
#include "tests/support/library_fixture.h"

namespace {

using Item = std::pair<unsigned, uint32_t>; // (class, number)

std::string Text(const std::vector<uint8_t>& p, size_t at, size_t n)
{
    return std::string(p.begin() + long(at), p.begin() + long(at + n));
}

sim::MarketOptions At(const char* start, double pace = 1, uint32_t date = 19980610, uint32_t seed = 1)
{
    sim::MarketOptions m;
    std::string why;
    EXPECT_TRUE(sim::ParseMarketOption("start", start, &m, &why));
    EXPECT_TRUE(why.empty()) << why;
    m.pace = pace;
    m.date = date;
    m.marketSeed = seed;
    return m;
}

// Seconds of a clock payload "YYYYMMDD HHMMSS" after its midnight.
int ClockSeconds(const std::vector<uint8_t>& p)
{
    const std::string t = Text(p, 9, 6);
    return std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(2, 2)) * 60 + std::stoi(t.substr(4, 2));
}

bool IsClock(const sim::RecordSpec& r) { return r.infoClass == 5 && r.number == 0x10001; }

TEST(DefaultBroadcast, EveryRecordFitsItsPacketAndDecodesWithItsLayout)
{
    // Flags, explicit length and payload size per item, from broadcast.md's tables.
    struct Layout {
        bool aux, segment;
        size_t length; // 0: any up to the room
    };
    const std::map<Item, Layout> layouts = {
        {{1, 2}, {true, true, 30}},      {{1, 3}, {true, true, 30}},      {{2, 0x12}, {true, true, 30}},
        {{2, 0x13}, {true, true, 30}},   {{2, 0x21}, {false, false, 16}}, {{2, 0x31}, {false, false, 16}},
        {{2, 0x22}, {false, true, 12}},  {{2, 0x32}, {false, true, 12}},  {{3, 0x211}, {false, true, 22}},
        {{3, 0x212}, {false, true, 22}}, {{3, 0x311}, {false, true, 22}}, {{3, 0x312}, {false, true, 22}},
        {{5, 0x10001}, {false, false, 15}},
    };
    sim::DefaultBroadcast line(At("11:20:00"), 300);
    std::set<Item> seen;
    for (int k = 0; k < 3000; ++k) {
        const sim::RecordSpec f = line.NextRecord();
        SCOPED_TRACE(testing::Message() << "record " << k << " item " << std::hex << f.number << ","
                                        << int(f.infoClass));
        seen.insert({f.infoClass, f.number});
        ASSERT_LE(int(f.payload.size()), f.PayloadRoom());
        const auto layout = layouts.find({f.infoClass, f.number});
        if (layout != layouts.end()) {
            EXPECT_EQ(f.aux.has_value(), layout->second.aux);
            EXPECT_EQ(f.segment.has_value(), layout->second.segment);
            EXPECT_EQ(f.payload.size(), layout->second.length);
            EXPECT_FALSE(f.segmented);
        }
        const sim::Packet p = sim::EncodeRecord(f);
        InfoRecord r{};
        ASSERT_EQ(DecodeOne(p.data(), &r), 1);
        EXPECT_EQ(r.Class, f.infoClass);
        EXPECT_EQ(r.Number, f.number);
        ASSERT_EQ(r.PayloadLength, f.payload.size());
        EXPECT_TRUE(std::equal(f.payload.begin(), f.payload.end(), r.Payload));
    }
    for (const auto& [item, layout] : layouts)
        EXPECT_TRUE(seen.count(item)) << std::hex << item.second << "," << item.first;
}

TEST(DefaultBroadcast, SameOptionsSamePacketsAndTheMarketSeedIsItsOwn)
{
    sim::DefaultBroadcast a(At("10:30:00"), 300, 1, 0.0), b(At("10:30:00"), 300, 7, 0.0);
    sim::DefaultBroadcast other(At("10:30:00", 1, 19980610, 2), 300, 1, 0.0);
    int differ = 0;
    for (int k = 0; k < 30000; ++k) {
        const sim::Packet p = a.Next(), q = b.Next(), o = other.Next();
        ASSERT_EQ(p, q) << "packet " << k; // the bit-error seed does not move the market
        differ += p != o;
    }
    EXPECT_GT(differ, 1000) << "another market seed, another market";
}

// The station's broadcast by name: the trading day with the station's
// market options and rate, the classic carousel, or none.
TEST(DefaultBroadcast, ByNameWithTheStationsOptions)
{
    sim::StationConfig station = sim::DefaultBroadcastStation();
    station.packetsPerSecond = 450;
    const sim::MarketOptions market = At("09:10:00", 60);
    sim::PacketSource named = sim::BroadcastByName("default", station, market);
    sim::PacketSource unnamed = sim::BroadcastByName("", station, market);
    sim::DefaultBroadcast direct(market, 450);
    sim::PacketSource classic = sim::BroadcastByName("classic", station, market);
    sim::ClassicBroadcast classicDirect(1, 0.0);
    for (int k = 0; k < 3000; ++k) {
        const sim::Packet p = direct.Next();
        ASSERT_EQ(named(), p) << k;
        ASSERT_EQ(unnamed(), p) << k;
        ASSERT_EQ(classic(), classicDirect.Next()) << k;
    }
    EXPECT_FALSE(sim::BroadcastByName("other", station, market));
}

TEST(DefaultBroadcast, ClockOneSecondPerSecondAndBeforeEveryNewMinute)
{
    struct Case {
        const char* start;
        double pace;
    };
    for (const Case c : {Case{"10:58:30", 1}, Case{"10:58:30", 60}}) {
        SCOPED_TRACE(testing::Message() << c.start << " pace " << c.pace);
        sim::DefaultBroadcast line(At(c.start, c.pace), 300);
        int clocks = 0, lastClock = -1;
        uint64_t lastClockPacket = 0;
        for (int k = 0; k < 100 * 90; ++k) { // 90 s
            const uint64_t packet = line.PacketsSent();
            const sim::RecordSpec r = line.NextRecord();
            if (IsClock(r)) {
                const int s = ClockSeconds(r.payload);
                // Broadcast time start + pace x (packet / 300), its second.
                EXPECT_EQ(s, int(std::floor(10 * 3600 + 58 * 60 + 30 + c.pace * (double(packet) / 300.0))));
                if (clocks) {
                    EXPECT_LE(packet - lastClockPacket, 300u + 6u) << "a clock at least once a second";
                }
                lastClock = s;
                lastClockPacket = packet;
                ++clocks;
                continue;
            }
            ASSERT_GE(lastClock, 0) << "the first record is the clock";
            // The rest of a stock's records or of a notice's parts may follow
            // a new minute (they were made with the first); nothing else runs
            // ahead of the clock's minute.
            if (r.infoClass < 3 && !r.segmented) {
                const int now = int(std::floor(10 * 3600 + 58 * 60 + 30 + c.pace * (double(packet) / 300.0)));
                EXPECT_EQ(now / 60, lastClock / 60) << "record at " << now << " after clock " << lastClock;
            }
        }
        EXPECT_GE(clocks, 90);
    }
}

TEST(DefaultBroadcast, ClockRollsFridayMidnightIntoMonday)
{
    // 12 June 1998 was a Friday: 23:59:58 at pace 1 reaches Monday 15 June.
    sim::DefaultBroadcast line(At("23:59:58", 1, 19980612), 300);
    std::vector<std::string> clocks;
    for (int k = 0; k < 400; ++k) {
        const sim::RecordSpec r = line.NextRecord();
        if (IsClock(r))
            clocks.push_back(Text(r.payload, 0, 15));
    }
    ASSERT_GE(clocks.size(), 4u);
    EXPECT_EQ(clocks[0], "19980612 235958");
    EXPECT_EQ(clocks[1], "19980612 235959");
    EXPECT_EQ(clocks[2], "19980615 000000");
    EXPECT_EQ(clocks[3], "19980615 000001");
}

TEST(DefaultBroadcast, RowsNumberedByCodeModulo256AndEveryStockInARound)
{
    // About two rounds at the default rate; the tables' sizes from broadcast.md.
    sim::DefaultBroadcast line(At("13:10:00"), 300);
    std::map<uint32_t, std::map<std::string, std::set<int>>> rows; // item -> code -> segments
    std::map<std::string, std::string> names;
    for (int k = 0; k < 100 * 120; ++k) {
        const sim::RecordSpec r = line.NextRecord();
        if ((r.infoClass == 1 && (r.number == 2 || r.number == 3)) ||
            (r.infoClass == 2 && (r.number == 0x12 || r.number == 0x13))) {
            const std::string code = Text(r.payload, 0, 6);
            rows[r.number][code].insert(*r.segment);
            names[code] = Text(r.payload, 6, 8);
        }
    }
    const std::map<uint32_t, std::pair<size_t, std::string>> tables = {
        {2, {380, "600"}}, {3, {350, "000"}}, {0x12, {50, "900"}}, {0x13, {50, "200"}}};
    for (const auto& [item, want] : tables) {
        SCOPED_TRACE(testing::Message() << "item " << std::hex << item);
        ASSERT_EQ(rows[item].size(), want.first);
        int row = 0;
        for (const auto& [code, segments] : rows[item]) { // ascending code
            EXPECT_EQ(code.substr(0, 3), want.second);
            EXPECT_EQ(segments, std::set<int>{row % 256}) << code;
            ++row;
        }
    }
    // Names are unique, and those of ST stocks start with the ASCII "ST".
    std::set<std::string> distinct;
    int st = 0;
    for (const auto& [code, name] : names) {
        distinct.insert(name);
        st += name.compare(0, 2, "ST") == 0;
    }
    EXPECT_EQ(distinct.size(), names.size());
    EXPECT_EQ(st, 15);
}

TEST(DefaultBroadcast, ShortMessagesAsTheirTableGivesThem)
{
    // Fifteen messages: two in each of items 0..5 and 7 (Segment 0 and 1),
    // one in item 6 (Segment 0); texts at most 32 bytes.
    sim::DefaultBroadcast line(At("12:00:00"), 300);
    std::set<std::pair<uint32_t, int>> seen;
    for (int k = 0; k < 100 * 20; ++k) {
        const sim::RecordSpec r = line.NextRecord();
        if (r.infoClass == 2 && r.number <= 7 && !r.segmented) {
            seen.insert({r.number, *r.segment});
            EXPECT_LE(r.payload.size(), 32u);
        }
    }
    std::set<std::pair<uint32_t, int>> want;
    for (uint32_t item = 0; item <= 7; ++item) {
        want.insert({item, 0});
        if (item != 6)
            want.insert({item, 1});
    }
    EXPECT_EQ(seen, want);
}

TEST(Market, LimitsRoundedToTheTickHalfUp)
{
    struct Case {
        uint32_t close, tick;
        bool st;
        uint32_t up, down;
    };
    // Worked by hand: 11.170 x 1.1 = 12.287 -> 12.29, x 0.9 = 10.053 -> 10.05;
    // ST 31.490 x 1.05 = 33.0645 -> 33.06, x 0.95 = 29.9155 -> 29.92;
    // US$0.515 x 1.1 = 0.5665 -> 0.567 (half up), x 0.9 = 0.4635 -> 0.464;
    // HK$4.68 x 1.1 = 5.148 -> 5.15, x 0.9 = 4.212 -> 4.21; 10.00 -> 11.00 and 9.00.
    const Case cases[] = {
        {11170, 10, false, 12290, 10050}, {31490, 10, true, 33060, 29920}, {515, 1, false, 567, 464},
        {4680, 10, false, 5150, 4210},    {10000, 10, false, 11000, 9000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim::market::LimitUp(c.close, c.tick, c.st), c.up) << c.close;
        EXPECT_EQ(sim::market::LimitDown(c.close, c.tick, c.st), c.down) << c.close;
    }
}

TEST(Market, Calendar)
{
    using namespace sim::market;
    EXPECT_EQ(Weekday(19980610), 2); // a Wednesday
    EXPECT_EQ(Weekday(19990101), 4); // a Friday
    EXPECT_EQ(Weekday(20000229), 1); // a Tuesday
    EXPECT_EQ(NextTradingDay(19980612), 19980615u);
    EXPECT_EQ(NextTradingDay(19981231), 19990101u);
    EXPECT_EQ(NextTradingDay(19990226), 19990301u);
    EXPECT_EQ(NextDay(20000228), 20000229u);
    EXPECT_EQ(NextDay(19990228), 19990301u);
    EXPECT_TRUE(ValidDate(20000229));
    EXPECT_FALSE(ValidDate(19000229));
    EXPECT_FALSE(ValidDate(19991301));
}

TEST(Market, MinutesEndAtTheirClockMinute)
{
    using sim::market::MinutesEnded;
    const std::pair<int, int> cases[] = {
        {9 * 3600 + 30 * 60 + 59, 0}, {9 * 3600 + 31 * 60, 1},   {11 * 3600 + 29 * 60 + 59, 119},
        {11 * 3600 + 30 * 60, 120},   {12 * 3600, 120},           {13 * 3600, 120},
        {13 * 3600 + 60, 121},        {15 * 3600 - 1, 239},       {15 * 3600, 240},
        {23 * 3600, 240},             {9 * 3600, 0},
    };
    for (const auto& [second, ended] : cases)
        EXPECT_EQ(MinutesEnded(second), ended) << second;
}

TEST(MarketOptions, ParsedWithClearErrors)
{
    struct Case {
        const char* key;
        const char* value;
        bool ok;
    };
    const Case cases[] = {
        {"start", "09:10:00", true},  {"start", "23:59:59", true},  {"start", "24:00:00", false},
        {"start", "9:10:00", false},  {"start", "09:60:00", false}, {"date", "19980610", true},
        {"date", "20000229", true},   {"date", "19990229", false},  {"date", "1998061", false},
        {"date", "18991231", false},  {"pace", "60", true},         {"pace", "2.5", true},
        {"pace", "0", false},         {"pace", "3601", false},      {"pace", "x", false},
        {"market_seed", "0", true},   {"market_seed", "4294967295", true},
        {"market_seed", "4294967296", false}, {"market_seed", "-1", false},
    };
    for (const Case& c : cases) {
        sim::MarketOptions m;
        std::string why;
        EXPECT_TRUE(sim::ParseMarketOption(c.key, c.value, &m, &why)) << c.key;
        EXPECT_EQ(why.empty(), c.ok) << c.key << "=" << c.value << ": " << why;
    }
    sim::MarketOptions m;
    std::string why;
    EXPECT_FALSE(sim::ParseMarketOption("speed", "1", &m, &why));
    ASSERT_TRUE(sim::ParseMarketOption("start", "09:10:00", &m, &why));
    EXPECT_EQ(m.startS, 9 * 3600 + 10 * 60);
}

// The demo's configuration plus the board's four registrations fill the item
// table; the stocks' day and book records still come, as sub-items of the
// registered index items.
class DefaultBroadcastDelivery : public LibraryTest {};

TEST_F(DefaultBroadcastDelivery, DayAndBookRecordsWithoutItemEntriesOfTheirOwn)
{
    const Item selected[] = {{1, 2},  {2, 18}, {1, 3}, {2, 19}, {2, 0},  {2, 1},  {2, 2},  {2, 3},
                             {2, 4},  {2, 5},  {2, 6}, {2, 7},  {2, 33}, {2, 34}, {2, 49}, {2, 50}};
    ConfigRoom.Settings.port = base();
    for (Item i : selected)
        RegisterInfo(int32_t(i.second), int32_t(i.first));
    sim::DefaultBroadcast line(At("10:40:00"), 300, 3, sim::kDefaultBitErrorRate);
    std::map<Item, int> seen;
    card.SetLogging(false);
    for (int burst = 0; burst < 60; ++burst) {
        for (int k = 0; k < 90; ++k)
            card.QueuePacket(line.Next());
        const int32_t n = ReceiveInfo();
        for (int32_t i = 0; i < n; ++i) {
            InfoRecord r;
            ASSERT_EQ(DataAcquisition(i, &r), 1);
            ++seen[{r.Class, r.Number}];
        }
    }
    for (Item i : selected)
        EXPECT_GT(seen[i], 0) << i.second << "," << i.first;
    for (Item i : std::initializer_list<Item>{{3, 529}, {3, 530}, {3, 785}, {3, 786}})
        EXPECT_GT(seen[i], 10) << i.second << "," << i.first;
    EXPECT_EQ(seen[(Item{3, 0xFF8})], 0) << "the link test is never stored";
}

} // namespace
