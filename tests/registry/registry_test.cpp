// ItemTable and FilterTable through RegisterInfo and CancelInfo.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "receiver/dll/library_state.h"
#include "receiver/registry/registry.h"

namespace {

using Pairs = std::vector<std::pair<uint32_t, int>>;

Pairs Filter()
{
    Pairs p;
    for (int i = 0; i < RegistryRoom.FilterCount; ++i)
        p.push_back({RegistryRoom.FilterTable[i].number, RegistryRoom.FilterTable[i].infoClass});
    return p;
}

Pairs Items()
{
    Pairs p;
    for (int i = 0; i < RegistryRoom.ItemCount; ++i)
        p.push_back({RegistryRoom.ItemTable[i].number, RegistryRoom.ItemTable[i].infoClass});
    return p;
}

// An item and its fifteen sub-items, in the order they are added.
Pairs Family(uint32_t n, int c)
{
    Pairs p = {{n, c}};
    for (uint32_t i = 1; i <= 15; ++i)
        p.push_back({n * 16 + i, c + 1});
    return p;
}

Pairs Join(std::initializer_list<Pairs> parts)
{
    Pairs all;
    for (const Pairs& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLibraryState(); }
};

TEST_F(RegistryTest, RegisterEntersTheItemAndItsSubItems)
{
    EXPECT_EQ(RegisterInfo(2, 1), 1);
    const Pairs expected = {{2, 1},  {33, 2}, {34, 2}, {35, 2}, {36, 2}, {37, 2}, {38, 2}, {39, 2},
                            {40, 2}, {41, 2}, {42, 2}, {43, 2}, {44, 2}, {45, 2}, {46, 2}, {47, 2}};
    EXPECT_EQ(Filter(), expected);
    EXPECT_EQ(Items(), (Pairs{{2, 1}}));
    EXPECT_EQ(RegisterInfo(2, 1), 1);
    EXPECT_EQ(Filter(), expected);
    EXPECT_EQ(Items(), (Pairs{{2, 1}}));
}

TEST_F(RegistryTest, ASharedPairIsHeldOnce)
{
    RegisterInfo(2, 1);
    RegisterInfo(34, 2);
    Pairs expected = Family(2, 1);
    for (uint32_t i = 1; i <= 15; ++i)
        expected.push_back({34 * 16 + i, 3});
    EXPECT_EQ(Filter(), expected);
    EXPECT_EQ(Filter().size(), 31u);
    EXPECT_EQ(Items(), (Pairs{{2, 1}, {34, 2}}));

    // No use counts: cancelling (2, 1) takes (34, 2) out of FilterTable too.
    CancelInfo(2, 1);
    Pairs left;
    for (uint32_t i = 1; i <= 15; ++i)
        left.push_back({34 * 16 + i, 3});
    EXPECT_EQ(Filter(), left);
    EXPECT_EQ(Items(), (Pairs{{34, 2}}));
}

TEST_F(RegistryTest, CancelClosesTheGapInOrder)
{
    RegisterInfo(0x100, 3);
    RegisterInfo(0x200, 3);
    RegisterInfo(0x300, 3);
    CancelInfo(0x200, 3);
    EXPECT_EQ(Items(), (Pairs{{0x100, 3}, {0x300, 3}}));
    EXPECT_EQ(Filter(), Join({Family(0x100, 3), Family(0x300, 3)}));
}

TEST_F(RegistryTest, CancelOfAnUnknownItemChangesNothing)
{
    RegisterInfo(5, 2);
    EXPECT_EQ(CancelInfo(6, 2), 1);
    EXPECT_EQ(CancelInfo(5, 3), 1);
    EXPECT_EQ(Filter(), Family(5, 2));
    EXPECT_EQ(Items(), (Pairs{{5, 2}}));
}

TEST_F(RegistryTest, SixteenItemsFillBothTables)
{
    for (uint32_t n = 0; n <= 16; ++n)
        EXPECT_EQ(RegisterInfo(int32_t(n), 2), 1);
    EXPECT_EQ(RegistryRoom.FilterCount, 256);
    EXPECT_EQ(RegistryRoom.ItemCount, 16);
    EXPECT_EQ(RegistryRoom.ItemTable[15].number, 15u);
    EXPECT_EQ(RegistryRoom.FilterTable[255].number, 15u * 16 + 15);
}

TEST_F(RegistryTest, FullTablesDropWhatDoesNotFit)
{
    for (uint32_t n = 0; n < 15; ++n)
        RegisterInfo(int32_t(n), 2);
    RegisterInfo(0x7000, 4); // 256 pairs, 16 items
    CancelInfo(0, 2);        // 240 pairs, 15 items
    RegisterInfo(0x70001, 5); // own pair already there: 15 new pairs, 255
    EXPECT_EQ(RegistryRoom.FilterCount, 255);
    EXPECT_EQ(RegistryRoom.ItemCount, 16);
    EXPECT_EQ(RegistryRoom.ItemTable[15].number, 0x70001u);
    // ItemTable full: the item's own pair still takes the last place, its
    // sub-items are dropped, the item is not registered.
    EXPECT_EQ(RegisterInfo(0x9000, 4), 1);
    EXPECT_EQ(RegistryRoom.FilterCount, 256);
    EXPECT_EQ(RegistryRoom.FilterTable[255].number, 0x9000u);
    EXPECT_EQ(RegistryRoom.ItemCount, 16);
    EXPECT_EQ(RegistryRoom.ItemTable[15].number, 0x70001u);
}

TEST_F(RegistryTest, SubItemZeroIsNoSubItem)
{
    RegisterInfo(0, 2);
    RegisterInfo(1, 2);
    Pairs p = Filter();
    EXPECT_EQ(p.size(), 32u);
    EXPECT_EQ(std::count(p.begin(), p.end(), std::pair<uint32_t, int>{16, 3}), 0);
    EXPECT_EQ(std::count(p.begin(), p.end(), std::pair<uint32_t, int>{17, 3}), 1);
}

TEST_F(RegistryTest, ClassesOutsideTheRangeChangeNothing)
{
    for (int32_t c : {-1, 255, 256, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(RegisterInfo(2, c), 1);
        EXPECT_EQ(RegistryRoom.FilterCount, 0) << c;
        EXPECT_EQ(RegistryRoom.ItemCount, 0) << c;
    }
    RegisterInfo(2, 1);
    EXPECT_EQ(CancelInfo(2, 257), 1); // 257 would name class 1 in 8 bits
    EXPECT_EQ(RegistryRoom.FilterCount, 16);
    EXPECT_EQ(RegistryRoom.ItemCount, 1);
}

TEST_F(RegistryTest, TheHighestClassAndLargeNumbersWrap)
{
    RegisterInfo(INT32_MAX, 254);
    RegisterInfo(-1, 0);
    Pairs expected = {{0x7FFFFFFFu, 254}};
    for (uint32_t i = 1; i <= 15; ++i)
        expected.push_back({0xFFFFFFF0u + i, 255});
    expected.push_back({0xFFFFFFFFu, 0});
    for (uint32_t i = 1; i <= 15; ++i)
        expected.push_back({0xFFFFFFF0u + i, 1});
    EXPECT_EQ(Filter(), expected);
    EXPECT_EQ(Items(), (Pairs{{0x7FFFFFFFu, 254}, {0xFFFFFFFFu, 0}}));
    CancelInfo(INT32_MAX, 254);
    EXPECT_EQ(Items(), (Pairs{{0xFFFFFFFFu, 0}}));
    EXPECT_EQ(RegistryRoom.FilterCount, 16);
}

TEST_F(RegistryTest, TableOperationsReportChanges)
{
    ItemEntry table[2] = {};
    int32_t count = 0;
    EXPECT_EQ(AddEntry(table, &count, 2, 1, 1), 1);
    EXPECT_EQ(AddEntry(table, &count, 2, 1, 1), 0);
    EXPECT_EQ(AddEntry(table, &count, 2, 1, 2), 1);
    EXPECT_EQ(AddEntry(table, &count, 2, 3, 3), 0); // full
    EXPECT_EQ(RemoveEntry(table, &count, 3, 3), 0);
    EXPECT_EQ(RemoveEntry(table, &count, 1, 1), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(table[0].infoClass, 2);
}

} // namespace
