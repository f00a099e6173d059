// The selection rules, the compaction and DataAcquisition's bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "receiver/delivery/delivery.h"
#include "receiver/dll/library_state.h"
#include "receiver/packets/packets.h"
#include "receiver/registry/registry.h"
#include "tests/packets/staging.h"

namespace {

class SelectTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLibraryState(); }
};

sim::RecordSpec Seg(uint32_t number, uint8_t infoClass, bool segmented, const std::string& text)
{
    sim::RecordSpec s = Spec(number, infoClass, text);
    s.segmented = segmented;
    return s;
}

TEST_F(SelectTest, NothingExtractedDeliversNothing)
{
    EXPECT_EQ(ReceiveInfo(), 0);
    InfoRecord r{};
    EXPECT_EQ(DataAcquisition(0, &r), 0);
}

TEST_F(SelectTest, ChosenRecordsMoveToTheFront)
{
    RegisterInfo(2, 1);
    Stage(Seg(2, 1, false, "item"));
    Stage(Seg(35, 2, false, "sub-item"));
    Stage(Seg(0x4444, 4, false, "class four"));
    Stage(Seg(2, 1, true, "segmented"));
    SelectRecords();
    EXPECT_EQ(PacketRoom.RecordCount, 4);
    ASSERT_EQ(DeliveryRoom.DeliveredCount, 2);
    EXPECT_EQ(DeliveryRoom.DeliveryList[0], 0);
    EXPECT_EQ(DeliveryRoom.DeliveryList[1], 2);
    InfoRecord r{};
    ASSERT_EQ(DataAcquisition(0, &r), 1);
    EXPECT_EQ(PayloadOf(r), "item");
    ASSERT_EQ(DataAcquisition(1, &r), 1);
    EXPECT_EQ(PayloadOf(r), "class four");
    EXPECT_EQ(r.Class, 4);
    EXPECT_EQ(DataAcquisition(2, &r), 0);
}

// The compaction over runs of records kept (K: class 4) and left out (L: a
// registered item's part of a larger whole): the list names the kept ones'
// places in the run, and each kept record is handed out whole in its turn.
TEST_F(SelectTest, CompactionKeepsTheChosenInOrder)
{
    for (const std::string pattern : {"K", "L", "KKKK", "LLL", "LK", "KL", "KLKKLK", "LLKLKK", "KKKLLLKKKL"}) {
        ResetLibraryState();
        RegisterInfo(2, 1);
        std::vector<int32_t> kept;
        for (size_t i = 0; i < pattern.size(); ++i) {
            const std::string text = "record " + std::to_string(i);
            if (pattern[i] == 'K') {
                kept.push_back(int32_t(i));
                Stage(Seg(0x1000 + uint32_t(i), 4, false, text));
            } else {
                Stage(Seg(2, 1, true, text));
            }
        }
        SelectRecords();
        ASSERT_EQ(PacketRoom.RecordCount, int32_t(pattern.size())) << pattern;
        ASSERT_EQ(DeliveryRoom.DeliveredCount, int32_t(kept.size())) << pattern;
        for (size_t k = 0; k < kept.size(); ++k) {
            EXPECT_EQ(DeliveryRoom.DeliveryList[k], kept[k]) << pattern << " entry " << k;
            InfoRecord r;
            std::memset(&r, 0xAB, sizeof r);
            ASSERT_EQ(DataAcquisition(int32_t(k), &r), 1) << pattern;
            EXPECT_EQ(r.Class, 4) << pattern;
            EXPECT_EQ(r.Number, 0x1000u + uint32_t(kept[k])) << pattern;
            EXPECT_EQ(r.Segmented, 0) << pattern;
            EXPECT_EQ(PayloadOf(r), "record " + std::to_string(kept[k])) << pattern;
            EXPECT_EQ(std::memcmp(&r, &PacketRoom.RecordTable[k], sizeof r), 0) << pattern << " entry " << k;
        }
    }
}

// Each case: what is registered, one record, whether it is delivered.
struct RuleCase {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> registered;
    uint32_t number;
    uint8_t infoClass;
    bool segmented;
    bool delivered;
};

class SelectionRules : public SelectTest, public ::testing::WithParamInterface<RuleCase> {};

// Sixteen items that fill ItemTable but not FilterTable: (2, 1) and its
// sub-items (33, 2) to (47, 2), which share their pairs (16 + 15 x 15 = 241
// pairs of 256); then the given item, whose pair still goes into
// FilterTable but which ItemTable has no room for.
std::vector<std::pair<int32_t, int32_t>> FullItemTableThen(int32_t number, int32_t infoClass)
{
    std::vector<std::pair<int32_t, int32_t>> items = {{2, 1}};
    for (int32_t n = 33; n <= 47; ++n)
        items.push_back({n, 2});
    items.push_back({number, infoClass});
    return items;
}

TEST_P(SelectionRules, Decide)
{
    const RuleCase& c = GetParam();
    for (auto [n, k] : c.registered)
        RegisterInfo(n, k);
    if (c.registered.size() > 16) { // the table-full rows: the record's pair stored, not an item
        ASSERT_EQ(RegistryRoom.ItemCount, 16);
        ASSERT_EQ(RegistryRoom.FilterCount, 256);
    }
    Stage(Seg(c.number, c.infoClass, c.segmented, "r"));
    EXPECT_EQ(ReceiveInfo(), c.delivered ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionRules,
    ::testing::Values(
        RuleCase{"class5_segmented_unregistered", {}, 0x12345, 5, true, true},
        RuleCase{"class5_segmented_registered", {{0x12345, 5}}, 0x12345, 5, true, false},
        RuleCase{"class4_unregistered", {}, 0x1234, 4, false, true},
        RuleCase{"class3_511_subitem", {{31, 2}, {32, 2}}, 511, 3, false, false},
        RuleCase{"class3_513_subitem", {{31, 2}, {32, 2}}, 513, 3, false, true},
        RuleCase{"class3_513_subitem_segmented", {{32, 2}}, 513, 3, true, false},
        RuleCase{"class6_subitem_of_class5", {{0x12345, 5}}, 0x123451, 6, false, false},
        RuleCase{"class6_registered", {{0x123451, 6}}, 0x123451, 6, false, true},
        RuleCase{"class7_registered_segmented", {{0x1234567, 7}}, 0x1234567, 7, true, false},
        RuleCase{"class2_subitem", {{2, 1}}, 35, 2, false, false},
        RuleCase{"class2_registered", {{35, 2}}, 35, 2, false, true},
        RuleCase{"class0_registered", {{0, 0}}, 0, 0, false, true},
        RuleCase{"class1_unregistered", {}, 3, 1, false, false},
        RuleCase{"class4_subitem_segmented", {{0x123, 3}}, 0x1231, 4, true, true},
        RuleCase{"class4_registered", {{0x1234, 4}}, 0x1234, 4, false, true},
        RuleCase{"class3_600_registered", {{0x600, 3}}, 0x600, 3, false, true},
        RuleCase{"class3_600_registered_segmented", {{0x600, 3}}, 0x600, 3, true, false},
        RuleCase{"class3_601_subitem_segmented", {{0x60, 2}}, 0x601, 3, true, false},
        RuleCase{"class3_601_subitem", {{0x60, 2}}, 0x601, 3, false, true},
        RuleCase{"class3_123_registered", {{0x123, 3}}, 0x123, 3, false, true},
        // Stored (its pair is in FilterTable) but not a registered item: from
        // 512 on, class 3 is chosen anyway; below, it is not.
        RuleCase{"class3_512_item_table_full", FullItemTableThen(512, 3), 512, 3, false, true},
        RuleCase{"class3_512_item_table_full_segmented", FullItemTableThen(512, 3), 512, 3, true, false},
        RuleCase{"class3_500_item_table_full", FullItemTableThen(500, 3), 500, 3, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectTest, DataAcquisitionBounds)
{
    Stage(Spec(1, 4, "one"));
    Stage(Spec(2, 4, "two"));
    ASSERT_EQ(ReceiveInfo(), 2);
    InfoRecord r;
    std::memset(&r, 0xAB, sizeof r);
    for (int32_t bad : {-1, 2, 3, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(DataAcquisition(bad, &r), 0) << bad;
        for (size_t i = 0; i < sizeof r; ++i)
            ASSERT_EQ(reinterpret_cast<uint8_t*>(&r)[i], 0xAB);
    }
    InfoRecord first{}, again{};
    ASSERT_EQ(DataAcquisition(1, &first), 1);
    ASSERT_EQ(DataAcquisition(1, &again), 1);
    EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0);
    EXPECT_EQ(PayloadOf(first), "two");
}

TEST_F(SelectTest, CancelAfterReceiveDoesNotWithdrawChosenRecords)
{
    RegisterInfo(0x21, 2);
    Stage(Spec(0x21, 2, "kept"));
    ASSERT_EQ(ReceiveInfo(), 1);
    CancelInfo(0x21, 2);
    InfoRecord r{};
    ASSERT_EQ(DataAcquisition(0, &r), 1);
    EXPECT_EQ(PayloadOf(r), "kept");
    EXPECT_EQ(ReceiveInfo(), 0);
    EXPECT_EQ(DataAcquisition(0, &r), 0);
}

} // namespace
