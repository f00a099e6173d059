// The benchmark's own bookkeeping: the records it counts as wrong, and the
// number of packets it queues per ReceiveInfo call. And the properties its
// streams rely on: the records handed out do not depend on how many packets
// each call finds; the registration streams differ in their tables alone.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "receiver/dll/library_state.h"
#include "receiver/registry/registry.h"
#include "tests/bench/bench_run.h"

namespace {

// A record of the stream as DataAcquisition hands it out, written out from
// its fields.
InfoRecord AsDelivered(const sim::RecordSpec& s)
{
    InfoRecord r{};
    r.Flags = s.Flags();
    r.Class = s.infoClass;
    r.Number = s.number;
    r.Aux = -1;
    r.Segment = *s.segment;
    r.ExplicitLength = *s.explicitLength;
    r.PayloadLength = uint8_t(s.payload.size());
    std::memcpy(r.Payload, s.payload.data(), s.payload.size());
    return r;
}

TEST(BenchTally, ARecordIsWrongWhenNoRecordSentHadAllItsFields)
{
    const bench::SentRecords sent(50, 7);
    const sim::RecordSpec fourth = bench::Records(50, 7)[3];
    struct Case {
        const char* what;
        void (*change)(InfoRecord&);
        bool wrong;
    };
    const Case cases[] = {
        {"as sent", [](InfoRecord&) {}, false},
        {"number one higher", [](InfoRecord& r) { ++r.Number; }, true},
        {"another class", [](InfoRecord& r) { r.Class ^= 1; }, true},
        {"another segment", [](InfoRecord& r) { r.Segment ^= 1; }, true},
        {"no segment byte", [](InfoRecord& r) { r.Segment = -1; }, true},
        {"another length", [](InfoRecord& r) { ++r.ExplicitLength; }, true},
        {"a payload bit", [](InfoRecord& r) { r.Payload[5] ^= 0x10; }, true},
        {"a payload byte short", [](InfoRecord& r) { --r.PayloadLength; }, true},
        {"an aux byte", [](InfoRecord& r) { r.Aux = 0; }, true},
        {"segmented", [](InfoRecord& r) { r.Segmented = 1; }, true},
    };
    for (const Case& c : cases) {
        InfoRecord r = AsDelivered(fourth);
        c.change(r);
        bench::Tally tally{&sent};
        tally.Check(r);
        EXPECT_EQ(tally.delivered, 1) << c.what;
        EXPECT_EQ(tally.wrong, c.wrong ? 1 : 0) << c.what;
    }
}

TEST(BenchTally, EveryRecordOfTheStreamIsOneItSent)
{
    const bench::SentRecords sent(200, 9);
    bench::Tally tally{&sent};
    for (const sim::RecordSpec& s : bench::Records(200, 9))
        tally.Check(AsDelivered(s));
    EXPECT_EQ(tally.delivered, 200);
    EXPECT_EQ(tally.wrong, 0);
}

// Packets read and ReceiveInfo calls made for a clean stream of `records`
// records at `pattern`.
struct Calls {
    size_t read;
    long calls;
};
Calls RunAt(size_t records, bench::CallPattern pattern)
{
    const std::vector<sim::Packet> received = bench::Broadcast(records, 5, bench::kClean);
    sim::VirtualCard card;
    card.SetLogging(false);
    bench::StartWithCard(card);
    long calls = 0;
    bench::RunThroughCard(received, card, nullptr, nullptr, pattern, &calls);
    SetPortHandler(nullptr);
    return {card.PacketsRead(), calls};
}

TEST(BenchCallPattern, SpreadsThePacketsEvenlyOverTheCalls)
{
    // 1.6 a call is 1, 2, 1, 2, 2 packets per five calls (8 over 5); a last
    // call takes what is left.
    struct Case {
        size_t packets;
        bench::CallPattern pattern;
        long calls;
    };
    const Case cases[] = {
        {16, {8, 5}, 10}, {17, {8, 5}, 11}, {8, {8, 5}, 5}, {9, {1, 1}, 9}, {10, {5, 2}, 4}, {90, {40, 1}, 3},
    };
    for (const Case& c : cases) {
        const Calls got = RunAt(c.packets, c.pattern);
        EXPECT_EQ(got.read, c.packets) << c.packets << " at " << c.pattern.packets << "/" << c.pattern.calls;
        EXPECT_EQ(got.calls, c.calls) << c.packets << " at " << c.pattern.packets << "/" << c.pattern.calls;
    }
}

TEST(BenchCallPattern, TheRecordsHandedOutDoNotDependOnThePacketsPerCall)
{
    const std::vector<sim::Packet> received = bench::Broadcast(600, 21, bench::kThreeCopies);
    uint64_t digests[3] = {};
    long delivered[3] = {};
    const bench::CallPattern patterns[] = {bench::kBatches, bench::kDefaultBroadcastCalls, {1, 1}};
    for (int i = 0; i < 3; ++i) {
        sim::VirtualCard card;
        card.SetLogging(false);
        bench::StartWithCard(card);
        bench::Digest d; // of the records fetched, in order
        delivered[i] = bench::RunThroughCard(received, card, &d, nullptr, patterns[i]);
        SetPortHandler(nullptr);
        digests[i] = d.value;
    }
    EXPECT_GT(delivered[0], 400);
    EXPECT_EQ(delivered[1], delivered[0]);
    EXPECT_EQ(delivered[2], delivered[0]);
    EXPECT_EQ(digests[1], digests[0]);
    EXPECT_EQ(digests[2], digests[0]);
}

bool Holds(const ItemEntry* table, int32_t count, uint32_t number, uint8_t infoClass)
{
    for (int32_t i = 0; i < count; ++i)
        if (table[i].number == number && table[i].infoClass == infoClass)
            return true;
    return false;
}

// Each registration stream: its items' records are registered items, its
// quotations sub-items numbered 512 or more (delivered, in every family but
// the class-1 one), other receivers' items nowhere in the tables, in the
// shares the streams have in common.
TEST(BenchRegistrations, TheStreamsDifferInTheirTablesAlone)
{
    for (const bench::RegistrationKind& kind : bench::kRegistrations) {
        const std::vector<bench::Registration> items = kind.items();
        ResetLibraryState();
        bench::Register(items);
        const bool classOne = items[0].infoClass == 1;
        int own = 0, sub = 0, open = 0, others = 0;
        for (const sim::RecordSpec& s : bench::RegistrationRecords(2000, 12, items)) {
            const bool filtered = Holds(RegistryRoom.FilterTable, RegistryRoom.FilterCount, s.number, s.infoClass);
            if (Holds(RegistryRoom.ItemTable, RegistryRoom.ItemCount, s.number, s.infoClass)) {
                ++own;
            } else if (s.infoClass == 4 || s.infoClass == 5) {
                ++open;
            } else if (filtered) {
                ++sub;
                EXPECT_EQ(s.infoClass, classOne ? 2 : 3) << kind.name;
                if (!classOne) {
                    EXPECT_GE(s.number, 512u) << kind.name;
                }
            } else {
                ++others;
                EXPECT_EQ(s.infoClass, 2) << kind.name;
            }
            EXPECT_EQ(s.number >> (4 * s.infoClass), 0u) << kind.name << ": more digits than its class";
        }
        // 50, 20, 20 and 10 % of 2,000, give or take four standard deviations.
        EXPECT_NEAR(sub, 1000, 90) << kind.name;
        EXPECT_NEAR(own, 400, 72) << kind.name;
        EXPECT_NEAR(open, 400, 72) << kind.name;
        EXPECT_NEAR(others, 200, 54) << kind.name;
    }
}

} // namespace
