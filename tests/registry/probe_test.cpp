// The indexes' probes for the registration sets a broadcast plausibly uses
// (consecutive items; items 2, 4, 8, 16 and 256 apart with their sub-items;
// a full FilterTable; random sets) and for a set built to collide: one or
// two probes a search on average, never more than the stated bound; and
// the records delivered the same as selection by a linear scan of the
// tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "receiver/delivery/delivery.h"
#include "receiver/dll/library_state.h"
#include "receiver/packets/packets.h"
#include "receiver/registry/registry.h"
#include "tests/packets/staging.h"

namespace {

struct Pair {
    uint32_t number;
    uint8_t infoClass;
    bool operator==(const Pair&) const = default;
};

struct RegistrationSet {
    const char* name;
    std::vector<Pair> items;
    bool plausible = true; // one a broadcast uses: one or two probes on average
};

void PrintTo(const RegistrationSet& s, std::ostream* os) { *os << s.name; }

std::vector<Pair> Apart(uint32_t first, uint32_t step, int count, uint8_t infoClass)
{
    std::vector<Pair> items;
    for (int k = 0; k < count; ++k)
        items.push_back({first + uint32_t(k) * step, infoClass});
    return items;
}

// Sixteen items of classes 1 to 6, numbers of as many digits.
std::vector<Pair> RandomItems(uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<Pair> items;
    for (int k = 0; k < 16; ++k) {
        const uint8_t c = uint8_t(1 + rng() % 6);
        items.push_back({uint32_t(rng()) & ((1u << (4 * c)) - 1), c});
    }
    return items;
}

// Sixteen class-3 items whose own pairs share one slot in both indexes
// under the first seed, as do their sub-items with each sub-item digit
// (0x000, 0x110, ... 0xFF0: found by search, not by the index's build).
std::vector<Pair> CollidingItems()
{
    std::vector<Pair> items;
    for (uint32_t n = 0; items.size() < 16 && n < 0x1000; ++n)
        if (FilterSlot(n, 3, 0) == FilterSlot(0, 3, 0) && ItemSlot(n, 3, 0) == ItemSlot(0, 3, 0))
            items.push_back({n, 3});
    return items;
}

bool Linear(const ItemEntry* table, int32_t count, Pair p)
{
    for (int32_t i = 0; i < count; ++i)
        if (table[i].number == p.number && table[i].infoClass == p.infoClass)
            return true;
    return false;
}

std::vector<Pair> Table(const ItemEntry* table, int32_t count)
{
    std::vector<Pair> t;
    for (int32_t i = 0; i < count; ++i)
        t.push_back({table[i].number, table[i].infoClass});
    return t;
}

// The slots a search looks at: up to its pair, or up to and with the free
// slot that ends it.
int Probes(const uint32_t* slots, int bits, uint32_t slot, const ItemEntry* table, Pair p)
{
    const uint32_t mask = (1u << bits) - 1;
    int probes = 1;
    for (uint32_t h = slot;; h = (h + 1) & mask, ++probes) {
        if (slots[h] == 0)
            return probes;
        const ItemEntry& e = table[slots[h] / sizeof(ItemEntry) - 1];
        if (e.number == p.number && e.infoClass == p.infoClass)
            return probes;
    }
}
int FilterProbes(Pair p)
{
    return Probes(RegistryRoom.FilterIndex, kFilterIndexBits, FilterSlot(p.number, p.infoClass, RegistryIndex.filterSeed),
                  RegistryRoom.FilterTable, p);
}
int ItemProbes(Pair p)
{
    return Probes(RegistryRoom.ItemIndex, kItemIndexBits, ItemSlot(p.number, p.infoClass, RegistryIndex.itemSeed),
                  RegistryRoom.ItemTable, p);
}

// What a broadcast sends besides the registered pairs: every number of up
// to three digits in classes 0 to 3, the items after each registered one
// and their sub-items, the sub-items of the sub-items, random pairs.
std::vector<Pair> Others(const std::vector<Pair>& items, const std::vector<Pair>& filter)
{
    std::vector<Pair> out;
    for (uint8_t c = 0; c <= 3; ++c)
        for (uint32_t n = 0; n < std::min(1u << (4 * c), 0x1000u); ++n)
            out.push_back({n, c});
    for (const Pair& it : items)
        for (uint32_t step : {1u, 2u, 16u, 256u})
            for (uint32_t i = 0; i < 16; ++i)
                out.push_back({(it.number + step) * 16 + i, uint8_t(it.infoClass + 1)});
    for (const Pair& p : filter)
        for (uint32_t i = 1; i < 16; i += 7)
            out.push_back({p.number * 16 + i, uint8_t(p.infoClass + 1)});
    std::mt19937 rng(99);
    for (int k = 0; k < 2000; ++k)
        out.push_back({uint32_t(rng()), uint8_t(rng() % 8)});
    return out;
}

struct Mean {
    long sum = 0, count = 0;
    int most = 0;
    void Add(int probes)
    {
        sum += probes;
        ++count;
        most = std::max(most, probes);
    }
    double Value() const { return count ? double(sum) / double(count) : 0.0; }
};

// The records of the given pairs, in order, each with a payload of its own
// (so that none repeats the one before), every fifth one segmented.
std::vector<sim::RecordSpec> Records(const std::vector<Pair>& pairs)
{
    std::vector<sim::RecordSpec> records;
    for (size_t k = 0; k < pairs.size(); ++k) {
        const uint8_t c = pairs[k].infoClass;
        if (c > 7 || (uint64_t(pairs[k].number) >> (4 * c)) != 0)
            continue; // not sendable: more digits than the class has
        sim::RecordSpec s = Spec(pairs[k].number, pairs[k].infoClass, "r" + std::to_string(k));
        s.segmented = k % 5 == 4;
        records.push_back(s);
    }
    return records;
}

// The selection rules on a record, with the tables searched linearly.
bool DeliveredByScan(const sim::RecordSpec& s)
{
    const Pair p{s.number, s.infoClass};
    const bool hidden = s.infoClass == 3 && s.number >= 0xFF0;
    const bool open = s.infoClass == 4 || s.infoClass == 5;
    if (hidden || !(open || Linear(RegistryRoom.FilterTable, RegistryRoom.FilterCount, p)))
        return false; // not stored
    if (Linear(RegistryRoom.ItemTable, RegistryRoom.ItemCount, p))
        return !s.segmented;
    if (s.infoClass <= 3 && s.segmented)
        return false;
    if (s.infoClass == 3 && s.number >= 512)
        return true;
    return open;
}

class ProbeTest : public ::testing::TestWithParam<RegistrationSet> {
protected:
    void SetUp() override { ResetLibraryState(); }
};

TEST_P(ProbeTest, OneOrTwoProbesWithinTheBoundAndTheRecordsOfALinearScan)
{
    const RegistrationSet& set = GetParam();
    for (const Pair& p : set.items)
        RegisterInfo(int32_t(p.number), p.infoClass);
    const std::vector<Pair> filter = Table(RegistryRoom.FilterTable, RegistryRoom.FilterCount);
    const std::vector<Pair> items = Table(RegistryRoom.ItemTable, RegistryRoom.ItemCount);

    Mean filterHit, filterMiss, itemHit, itemMiss;
    for (const Pair& p : filter)
        filterHit.Add(FilterProbes(p));
    for (const Pair& p : items)
        itemHit.Add(ItemProbes(p));
    for (const Pair& p : Others(set.items, filter)) {
        ASSERT_EQ(InFilterTable(p.number, p.infoClass), Linear(RegistryRoom.FilterTable, RegistryRoom.FilterCount, p));
        ASSERT_EQ(InItemTable(p.number, p.infoClass), Linear(RegistryRoom.ItemTable, RegistryRoom.ItemCount, p));
        if (!Linear(RegistryRoom.FilterTable, RegistryRoom.FilterCount, p))
            filterMiss.Add(FilterProbes(p));
        if (!Linear(RegistryRoom.ItemTable, RegistryRoom.ItemCount, p))
            itemMiss.Add(ItemProbes(p));
    }
    for (const Pair& p : filter)
        ASSERT_TRUE(InFilterTable(p.number, p.infoClass));
    for (const Pair& p : items)
        ASSERT_TRUE(InItemTable(p.number, p.infoClass));

    if (set.plausible) {
        EXPECT_LE(filterHit.Value(), 2.0) << "FilterTable hits, at most " << filterHit.most;
        EXPECT_LE(filterMiss.Value(), 2.0) << "FilterTable misses, at most " << filterMiss.most;
        EXPECT_LE(itemHit.Value(), 2.0) << "ItemTable hits, at most " << itemHit.most;
        EXPECT_LE(itemMiss.Value(), 2.0) << "ItemTable misses, at most " << itemMiss.most;
    }
    EXPECT_LE(filterHit.most, kFilterRunBound);
    EXPECT_LE(filterMiss.most, kFilterRunBound + 1);
    EXPECT_LE(itemHit.most, kItemRunBound);
    EXPECT_LE(itemMiss.most, kItemRunBound + 1);
    EXPECT_LE(LongestRun(RegistryRoom.FilterIndex, kFilterIndexBits), kFilterRunBound);
    EXPECT_LE(LongestRun(RegistryRoom.ItemIndex, kItemIndexBits), kItemRunBound);

    // The registered pairs, the others, the sub-items' sub-items: staged as
    // the drain stages them and selected, against the rules on a scan.
    std::vector<Pair> sent = filter;
    const std::vector<Pair> others = Others(set.items, filter);
    for (size_t k = 0; k < others.size(); k += 5)
        sent.push_back(others[k]);
    std::shuffle(sent.begin(), sent.end(), std::mt19937(7));
    const std::vector<sim::RecordSpec> records = Records(sent);
    std::vector<std::string> expected, delivered;
    for (const sim::RecordSpec& s : records)
        if (DeliveredByScan(s))
            expected.push_back(std::string(s.payload.begin(), s.payload.end()));
    for (size_t at = 0; at < records.size();) {
        for (int k = 0; k < 90 && at < records.size(); ++k, ++at)
            Stage(records[at]);
        do {
            SelectRecords();
            for (int32_t i = 0; i < DeliveryRoom.DeliveredCount; ++i) {
                InfoRecord r;
                ASSERT_EQ(DataAcquisition(i, &r), 1);
                delivered.push_back(PayloadOf(r));
            }
        } while (PacketRoom.StagingLength != 0);
    }
    EXPECT_EQ(delivered, expected);
    EXPECT_GT(expected.size(), 100u); // the check has records to compare
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ProbeTest,
    ::testing::Values(RegistrationSet{"consecutive", Apart(0x20, 1, 16, 2)},
                      RegistrationSet{"two_apart", Apart(0x20, 2, 16, 2)},
                      RegistrationSet{"four_apart", Apart(0x100, 4, 16, 3)},
                      RegistrationSet{"eight_apart", Apart(0, 8, 16, 2)},
                      RegistrationSet{"sixteen_apart_0x10_to_0xF0", Apart(0x10, 16, 15, 2)},
                      RegistrationSet{"sixteen_apart", Apart(0x300, 16, 16, 3)},
                      RegistrationSet{"apart_256", Apart(0x005, 256, 16, 3)},
                      RegistrationSet{"full_bench_items", [] {
                                          std::vector<Pair> v = Apart(0x20, 1, 8, 2);
                                          for (const Pair& p : Apart(0x600, 1, 8, 3))
                                              v.push_back(p);
                                          return v;
                                      }()},
                      RegistrationSet{"full_classes_1_to_4", [] {
                                          std::vector<Pair> v = Apart(0x1, 1, 4, 1);
                                          for (uint8_t c = 2; c <= 4; ++c)
                                              for (const Pair& p : Apart(0x10u << (4 * (c - 2)), 3, 4, c))
                                                  v.push_back(p);
                                          return v;
                                      }()},
                      RegistrationSet{"random_1", RandomItems(1)}, RegistrationSet{"random_2", RandomItems(2)},
                      RegistrationSet{"random_3", RandomItems(3)}, RegistrationSet{"random_4", RandomItems(4)},
                      RegistrationSet{"random_5", RandomItems(5)}, RegistrationSet{"random_6", RandomItems(6)},
                      RegistrationSet{"colliding_under_the_first_seed", CollidingItems(), false}),
    [](const ::testing::TestParamInfo<RegistrationSet>& info) { return std::string(info.param.name); });

// A set whose pairs collide under the first seed is indexed with another:
// the bound holds, and the index is the one a full build with that seed
// gives.
TEST(ProbeBound, ACollidingSetIsBuiltWithAnotherSeed)
{
    ResetLibraryState();
    const std::vector<Pair> items = CollidingItems();
    ASSERT_EQ(items.size(), 16u);
    for (const Pair& p : items)
        RegisterInfo(int32_t(p.number), p.infoClass);
    EXPECT_NE(RegistryIndex.filterSeed, 0u);
    EXPECT_NE(RegistryIndex.itemSeed, 0u);
    EXPECT_LE(LongestRun(RegistryRoom.ItemIndex, kItemIndexBits), kItemRunBound);
    EXPECT_LE(LongestRun(RegistryRoom.FilterIndex, kFilterIndexBits), kFilterRunBound);
    // Cancelling them all leaves empty indexes; the next set starts again
    // with the first seed.
    for (const Pair& p : items)
        CancelInfo(int32_t(p.number), p.infoClass);
    EXPECT_EQ(LongestRun(RegistryRoom.FilterIndex, kFilterIndexBits), 0);
    EXPECT_EQ(LongestRun(RegistryRoom.ItemIndex, kItemIndexBits), 0);
    RegisterInfo(0x20, 2);
    EXPECT_EQ(RegistryIndex.filterSeed, 0u);
    EXPECT_EQ(RegistryIndex.itemSeed, 0u);
}

// Hand-worked slots.
TEST(ProbeBound, SlotsAsWorkedByHand)
{
    // Bits 0-3: all nibbles; bits 4-7: all but the lowest.
    EXPECT_EQ(NibbleFolds(0x12345678u) & 0xFF, 0x08u); // 1 ^ 2 ^ ... ^ 8 = 8; 1 ^ ... ^ 7 = 0
    // (0x2F5, 3): row 5 ^ F ^ 2 = 8 -> 512; lane F ^ 2 = 0xD -> 52; class 3.
    EXPECT_EQ(FilterSlot(0x2F5, 3, 0), 512u + 52u + 3u);
    // Its sub-item 0x2F51 (class 4): row 1 ^ 8 = 9 -> 576; lane 5 ^ F ^ 2 = 8 -> 32; class 4 -> 32 ^ 4.
    EXPECT_EQ(FilterSlot(0x2F51, 4, 0), 576u + 36u);
    // (0x600, 3) in ItemIndex: fold 6 -> 48, class 3.
    EXPECT_EQ(ItemSlot(0x600, 3, 0), 51u);
    // Sixteen items 256 apart fold to sixteen values: their ItemIndex slots differ.
    std::vector<uint32_t> slots;
    for (uint32_t k = 0; k < 16; ++k)
        slots.push_back(ItemSlot(0x005 + 256 * k, 3, 0));
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(std::unique(slots.begin(), slots.end()), slots.end());
}

} // namespace
