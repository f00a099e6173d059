// The virtual card's default broadcast: its content is sound, decodes with
// the library's own decoder, and through the library delivers exactly what
// the selection rules promise for the demo's configuration.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "include/vxlrcv.h"
#include "receiver/config/config_state.h"
#include "receiver/packets/packets.h"
#include "sim/carousel/classic_broadcast.h"
#include "tests/packets/decode_one.h"
#include "tests/support/library_fixture.h"

namespace {

using Item = std::pair<unsigned, uint32_t>; // (class, number)

TEST(ClassicBroadcast, TextsAreGbk)
{
    // "上证所：" in GBK, from the code page 936 table: C9CF D6A4 CBF9 A3BA.
    const std::vector<uint8_t> expected = {0xC9, 0xCF, 0xD6, 0xA4, 0xCB, 0xF9, 0xA3, 0xBA};
    const auto& first = sim::ClassicShortMessages().front();
    EXPECT_EQ(first.first, 0u);
    ASSERT_GE(first.second.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), first.second.begin()));
}

TEST(ClassicBroadcast, EveryRecordFitsItsPacketAndDecodes)
{
    for (unsigned cycle = 0; cycle < 8; ++cycle) {
        for (const sim::RecordSpec& fields : sim::ClassicCarousel(cycle)) {
            SCOPED_TRACE(testing::Message() << "cycle " << cycle << " item " << fields.number << "," << int(fields.infoClass));
            ASSERT_LE(int(fields.payload.size()), fields.PayloadRoom());
            if (fields.explicitLength) {
                EXPECT_EQ(*fields.explicitLength, fields.payload.size());
            }
            const sim::Packet p = sim::EncodeRecord(fields);
            InfoRecord r{};
            ASSERT_EQ(DecodeOne(p.data(), &r), 1);
            EXPECT_EQ(r.Class, fields.infoClass);
            EXPECT_EQ(r.Number, fields.number);
            EXPECT_EQ(r.Segmented, fields.segmented ? 1 : 0);
            EXPECT_EQ(r.Segment, fields.segment ? int(*fields.segment) : -1);
            ASSERT_EQ(r.PayloadLength, fields.payload.size());
            EXPECT_TRUE(std::equal(fields.payload.begin(), fields.payload.end(), r.Payload));
        }
    }
}

TEST(ClassicBroadcast, FourCyclesCarryEveryKindOfRecord)
{
    std::set<Item> items;
    int segmented[8] = {};
    for (unsigned cycle = 0; cycle < 4; ++cycle)
        for (const sim::RecordSpec& fields : sim::ClassicCarousel(cycle)) {
            items.insert({fields.infoClass, fields.number});
            segmented[fields.infoClass] += fields.segmented;
        }
    for (Item want : std::initializer_list<Item>{{1, 2}, {1, 3}, {2, 18}, {2, 19}, {2, 34}, {2, 0}, {2, 1},
                                                 {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}})
        EXPECT_TRUE(items.count(want)) << want.second << "," << want.first;
    EXPECT_GT(segmented[2], 0);
    EXPECT_GT(segmented[4], 0);
    EXPECT_GT(segmented[5], 0);
}

// The notices of classes 4 and 5 come in parts numbered from 0 by Segment;
// every part but the last has Segmented set, so a receiver knows when a
// notice is complete. Joined, the parts are the notice. The part sizes come
// from the room in the packet: 30 payload bytes after 4 number nibbles and
// the segment and length bytes, 29 after 5 nibbles, where a two-byte
// character that does not fit whole goes to the next part.
TEST(ClassicBroadcast, NoticesOfClassesFourAndFiveMarkTheirLastPart)
{
    struct Case {
        uint8_t infoClass;
        uint32_t number;
        unsigned cycle;
        std::string text; // GBK: this file is compiled with -fexec-charset=GBK
        std::vector<size_t> partSizes;
    };
    const Case cases[] = {
        {4, 0x1001, 0, "交易提示：明日起沪光电子、金陵化工停牌一天，复牌时间另行公告。", {30, 30, 2}},
        {5, 0x10002, 1, "系统维护通知：本周六二十二时至二十四时暂停播出。", {28, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.number << "," << int(c.infoClass));
        std::vector<sim::RecordSpec> parts;
        for (const sim::RecordSpec& fields : sim::ClassicCarousel(c.cycle))
            if (fields.infoClass == c.infoClass && fields.number == c.number)
                parts.push_back(fields);
        ASSERT_EQ(parts.size(), c.partSizes.size());
        std::string joined;
        for (size_t i = 0; i < parts.size(); ++i) {
            ASSERT_TRUE(parts[i].segment.has_value());
            EXPECT_EQ(*parts[i].segment, i);
            EXPECT_EQ(parts[i].segmented, i + 1 < parts.size()) << "part " << i;
            EXPECT_EQ(parts[i].payload.size(), c.partSizes[i]) << "part " << i;
            joined.append(parts[i].payload.begin(), parts[i].payload.end());
        }
        EXPECT_EQ(joined, c.text);
    }
}

// Minute data: Segment counts trading minutes since the open, and the
// payload starts with that minute's clock: 09:30 + n in the morning,
// 13:00 + (n - 120) after the midday break.
TEST(ClassicBroadcast, MinuteSegmentCountsTradingMinutesSinceTheOpen)
{
    const std::pair<int, std::string> expected[] = {
        {0, "0930"}, {20, "0950"}, {119, "1129"}, {120, "1300"}, {239, "1459"}};
    std::map<int, std::string> seen;
    for (unsigned cycle = 0; cycle < 24; ++cycle) // 10 minutes a cycle: all 240
        for (const sim::RecordSpec& fields : sim::ClassicCarousel(cycle))
            if (fields.infoClass == 2 && fields.number == 0x22 && fields.segment)
                seen[*fields.segment] = std::string(fields.payload.begin(), fields.payload.begin() + 4);
    EXPECT_EQ(seen.size(), 240u);
    for (const auto& [segment, clock] : expected)
        EXPECT_EQ(seen[segment], clock) << "segment " << segment;
}

uint32_t U32At(const std::vector<uint8_t>& p, size_t at)
{
    return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

// The quotation tables: (2, 1), (3, 1), (18, 2), (19, 2).
bool IsQuoteTable(const sim::RecordSpec& f)
{
    const bool table = (f.infoClass == 1 && (f.number == 2 || f.number == 3)) ||
                       (f.infoClass == 2 && (f.number == 0x12 || f.number == 0x13));
    return table && f.payload.size() == 30 && f.segment;
}

// The quotation rows' day's high and low are the running extremes of the
// day's last prices: over many cycles the high never falls and the low never
// rises, and they are the extremes this test keeps of the last prices it has
// seen. The last price stays within 1 % of the previous close. The cycles
// come in order, then one out of order must give the same rows again.
TEST(ClassicBroadcast, DayHighAndLowAreRunningExtremesOfTheLastPrices)
{
    struct Seen {
        uint32_t close, high, low, maxLast, minLast;
    };
    std::map<std::pair<uint32_t, int>, Seen> rows; // (item, row)
    std::map<std::pair<uint32_t, int>, std::vector<uint8_t>> atCycle300;
    constexpr unsigned kCycles = 1500;
    int rises = 0, falls = 0;
    for (unsigned cycle = 0; cycle < kCycles; ++cycle)
        for (const sim::RecordSpec& f : sim::ClassicCarousel(cycle)) {
            if (!IsQuoteTable(f))
                continue;
            const std::pair<uint32_t, int> key{f.number, int(*f.segment)};
            const uint32_t close = U32At(f.payload, 14), last = U32At(f.payload, 18);
            const uint32_t high = U32At(f.payload, 22), low = U32At(f.payload, 26);
            SCOPED_TRACE(testing::Message() << "cycle " << cycle << " item " << f.number << " row " << key.second);
            ASSERT_LE(uint64_t(last > close ? last - close : close - last) * 100, uint64_t(close));
            auto it = rows.find(key);
            if (it == rows.end()) {
                ASSERT_EQ(cycle, 0u);
                it = rows.emplace(key, Seen{close, high, low, last, last}).first;
            }
            Seen& seen = it->second;
            EXPECT_EQ(close, seen.close);
            EXPECT_GE(high, seen.high);
            EXPECT_LE(low, seen.low);
            rises += high > seen.high;
            falls += low < seen.low;
            seen.maxLast = std::max(seen.maxLast, last);
            seen.minLast = std::min(seen.minLast, last);
            EXPECT_EQ(high, seen.maxLast);
            EXPECT_EQ(low, seen.minLast);
            seen.high = high;
            seen.low = low;
            if (cycle == 300)
                atCycle300[key] = f.payload;
        }
    EXPECT_EQ(rows.size(), 12u + 12u + 4u + 4u) << "quotation rows";
    EXPECT_GT(rises, 0);
    EXPECT_GT(falls, 0);
    for (const sim::RecordSpec& f : sim::ClassicCarousel(300)) {
        if (IsQuoteTable(f)) {
            EXPECT_EQ(f.payload, (atCycle300[{f.number, int(*f.segment)}]))
                << "item " << f.number << " row " << int(*f.segment);
        }
    }

    // Worked by hand from the row generator's hash: (2, 1) row 11, previous
    // close 23400, last prices 23251, 23400, 23559, 23377, 23199, 23617,
    // 23561, 23361 in cycles 0 to 7.
    int worked = 0;
    for (const sim::RecordSpec& f : sim::ClassicCarousel(7)) {
        if (f.infoClass == 1 && f.number == 2 && f.segment && *f.segment == 11) {
            ++worked;
            EXPECT_EQ(U32At(f.payload, 14), 23400u);
            EXPECT_EQ(U32At(f.payload, 18), 23361u);
            EXPECT_EQ(U32At(f.payload, 22), 23617u);
            EXPECT_EQ(U32At(f.payload, 26), 23199u);
        }
    }
    EXPECT_EQ(worked, 1);
}

TEST(ClassicBroadcast, SendsEachPacketThreeTimes)
{
    sim::ClassicBroadcast line(7, 0.0);
    for (int i = 0; i < 30; ++i) {
        const sim::Packet a = line.Next(), b = line.Next(), c = line.Next();
        EXPECT_EQ(a, b);
        EXPECT_EQ(a, c);
    }
    EXPECT_EQ(line.PacketsSent(), 90u);
    EXPECT_EQ(line.RecordsSent(), 30u);
}

// The demo's configuration, registered as InitRcv registers it.
class ClassicBroadcastDelivery : public LibraryTest {};

TEST_F(ClassicBroadcastDelivery, DeliversTheSelectedItemsAndClassesFourAndFive)
{
    const Item selected[] = {{1, 2}, {2, 18}, {1, 3}, {2, 19}, {2, 0}, {2, 1}, {2, 2}, {2, 3},
                             {2, 4}, {2, 5}, {2, 6}, {2, 7}};
    ConfigRoom.Settings.port = base();
    for (Item i : selected)
        RegisterInfo(int32_t(i.second), int32_t(i.first));

    sim::ClassicBroadcast line(3, sim::kDefaultBitErrorRate);
    std::set<Item> seen;
    int delivered = 0, segmentedLow = 0;
    card.SetLogging(false);
    for (int burst = 0; burst < 60; ++burst) {
        for (int k = 0; k < 90; ++k)
            card.QueuePacket(line.Next());
        const int32_t n = ReceiveInfo();
        for (int32_t i = 0; i < n; ++i) {
            InfoRecord r;
            ASSERT_EQ(DataAcquisition(i, &r), 1);
            seen.insert({r.Class, r.Number});
            ++delivered;
            segmentedLow += r.Class <= 3 && r.Segmented;
        }
    }
    std::set<Item> expected(std::begin(selected), std::end(selected));
    std::set<Item> unexpected;
    for (Item i : seen)
        if (!expected.count(i) && i.first != 4 && i.first != 5)
            unexpected.insert(i);
    EXPECT_TRUE(unexpected.empty()) << unexpected.begin()->second << "," << unexpected.begin()->first;
    for (Item i : expected)
        EXPECT_TRUE(seen.count(i)) << i.second << "," << i.first;
    EXPECT_TRUE(seen.count({4, 0x1001}));
    EXPECT_TRUE(seen.count({5, 0x10001}));
    EXPECT_EQ(segmentedLow, 0);

    int32_t packets = 0, decoded = 0;
    TestResult(&packets, &decoded);
    // Each record goes out three times; identical copies in a row are dropped
    // before counting, so a record counts once, plus at most two for each
    // copy hit by noise. At 1e-4 a copy of 328 bits is hit with a chance of
    // 1 - (1 - 1e-4)^328 = 3.2 %; 7 % of the copies sent bounds twice that.
    // Only a hit copy can be undecodable, and most are repaired or decoded.
    const uint64_t sent = line.PacketsSent();
    EXPECT_GE(uint64_t(packets), sent / 3);
    EXPECT_LE(uint64_t(packets), sent / 3 + sent * 7 / 100);
    EXPECT_LE(decoded, packets);
    EXPECT_LE(uint64_t(packets - decoded), sent * 32 / 1000);
    EXPECT_GT(delivered, 0);
}

} // namespace
