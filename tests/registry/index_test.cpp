// The registration queries against a plain linear search of the tables,
// over random RegisterInfo / CancelInfo sequences; the tables themselves
// against a model of their add and remove rules kept here.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "receiver/dll/library_state.h"
#include "receiver/registry/registry.h"

namespace {

struct Pair {
    uint32_t number;
    uint8_t infoClass;
    bool operator==(const Pair&) const = default;
};

// The tables as the registration rules build them: insertion order, fixed
// capacity, duplicates and overflow skipped, removal closing the gap.
struct Model {
    std::vector<Pair> filter, items;

    static void Add(std::vector<Pair>& t, size_t capacity, Pair p)
    {
        if (t.size() < capacity && std::find(t.begin(), t.end(), p) == t.end())
            t.push_back(p);
    }
    static void Remove(std::vector<Pair>& t, Pair p)
    {
        auto at = std::find(t.begin(), t.end(), p);
        if (at != t.end())
            t.erase(at);
    }
    void Register(int32_t n, int32_t c)
    {
        if (c < 0 || c > 254)
            return;
        Add(filter, 256, {uint32_t(n), uint8_t(c)});
        for (uint32_t i = 1; i <= 15; ++i)
            Add(filter, 256, {uint32_t(n) * 16 + i, uint8_t(c + 1)});
        Add(items, 16, {uint32_t(n), uint8_t(c)});
    }
    void Cancel(int32_t n, int32_t c)
    {
        if (c < 0 || c > 254)
            return;
        Remove(filter, {uint32_t(n), uint8_t(c)});
        for (uint32_t i = 1; i <= 15; ++i)
            Remove(filter, {uint32_t(n) * 16 + i, uint8_t(c + 1)});
        Remove(items, {uint32_t(n), uint8_t(c)});
    }
};

bool LinearSearch(const ItemEntry* table, int32_t count, Pair p)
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

// Numbers whose pair with class 2 lands in one slot of both indexes under
// the first seed: long runs, so that the indexes are built again with
// other seeds.
std::vector<int32_t> CollidingNumbers(size_t want)
{
    std::vector<int32_t> out;
    const uint32_t filterSlot = FilterSlot(0, 2, 0);
    const uint32_t itemSlot = ItemSlot(0, 2, 0);
    for (uint32_t n = 0; out.size() < want; ++n)
        if (FilterSlot(n, 2, 0) == filterSlot && ItemSlot(n, 2, 0) == itemSlot)
            out.push_back(int32_t(n));
    return out;
}

struct Sequence {
    uint32_t seed;
    int operations;
    bool colliding; // draw from the colliding numbers instead of small ones
};

void PrintTo(const Sequence& s, std::ostream* os)
{
    *os << "seed " << s.seed << ", " << s.operations << " operations" << (s.colliding ? ", colliding numbers" : "");
}

class IndexTest : public ::testing::TestWithParam<Sequence> {
protected:
    void SetUp() override { ResetLibraryState(); }
};

TEST_P(IndexTest, QueriesAgreeWithALinearSearchAndTheTablesWithTheirRules)
{
    const Sequence seq = GetParam();
    std::mt19937 rng(seq.seed);
    const std::vector<int32_t> colliding = CollidingNumbers(40);
    // Small numbers give shared pairs ((2, 1) and (34, 2)); the last ones wrap.
    const std::vector<int32_t> wide = {0, 1, 2, 3, 17, 33, 34, 35, 47, 511, 512, 0x600, -1, int32_t(0x8000000F)};
    const std::vector<int32_t> classes = {0, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6, 7, 254, 255, -1};
    Model model;
    std::vector<Pair> seen;
    for (int op = 0; op < seq.operations; ++op) {
        int32_t n;
        if (seq.colliding)
            n = colliding[rng() % colliding.size()];
        else
            n = rng() % 3 ? int32_t(rng() % 64) : wide[rng() % wide.size()];
        const int32_t c = seq.colliding ? (rng() % 8 ? 2 : 3) : classes[rng() % classes.size()];
        if (rng() % 10 < 6) {
            ASSERT_EQ(RegisterInfo(n, c), 1);
            model.Register(n, c);
        } else {
            ASSERT_EQ(CancelInfo(n, c), 1);
            model.Cancel(n, c);
        }
        ASSERT_EQ(Table(RegistryRoom.FilterTable, RegistryRoom.FilterCount), model.filter) << "operation " << op;
        ASSERT_EQ(Table(RegistryRoom.ItemTable, RegistryRoom.ItemCount), model.items) << "operation " << op;

        // Probes: what the tables hold, the pairs just touched, pairs touched
        // earlier (many of them cancelled since) and pairs never touched.
        std::vector<Pair> probes = model.filter;
        probes.insert(probes.end(), model.items.begin(), model.items.end());
        std::vector<Pair> family = {{uint32_t(n), uint8_t(c)}};
        for (uint32_t i = 1; i <= 15; ++i)
            family.push_back({uint32_t(n) * 16 + i, uint8_t(c + 1)});
        probes.insert(probes.end(), family.begin(), family.end());
        for (int k = 0; k < 32 && !seen.empty(); ++k)
            probes.push_back(seen[rng() % seen.size()]);
        for (int k = 0; k < 16; ++k)
            probes.push_back({uint32_t(rng()) % 1024, uint8_t(rng() % 9)});
        seen.insert(seen.end(), family.begin(), family.end());
        for (const Pair& p : probes) {
            ASSERT_EQ(InFilterTable(p.number, p.infoClass), LinearSearch(RegistryRoom.FilterTable, RegistryRoom.FilterCount, p))
                << "filter pair (" << p.number << ", " << int(p.infoClass) << ") after operation " << op;
            ASSERT_EQ(InItemTable(p.number, p.infoClass), LinearSearch(RegistryRoom.ItemTable, RegistryRoom.ItemCount, p))
                << "item pair (" << p.number << ", " << int(p.infoClass) << ") after operation " << op;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RandomSequences, IndexTest,
                         ::testing::Values(Sequence{1, 300, false}, Sequence{2, 300, false},
                                           Sequence{3, 600, false}, Sequence{4, 200, true},
                                           Sequence{5, 200, true}));

TEST(IndexLoad, EmptyTablesHoldNothing)
{
    ResetLibraryState();
    EXPECT_FALSE(InFilterTable(0, 0));
    EXPECT_FALSE(InItemTable(0, 0));
}

} // namespace
