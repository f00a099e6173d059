// Record extraction over staged packets: packet and record repeats, the
// class rules of storage, the counters and a full RecordTable.
#include <gtest/gtest.h>

#include <cstring>

#include "receiver/card/detect.h"
#include "receiver/delivery/delivery.h"
#include "receiver/dll/library_state.h"
#include "receiver/packets/packets.h"
#include "receiver/registry/registry.h"
#include "tests/packets/staging.h"

namespace {

class ExtractTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLibraryState(); }
    int Run()
    {
        PacketRoom.RecordCount = 0;
        return ExtractRecords();
    }
};

TEST_F(ExtractTest, AnImmediatelyRepeatedPacketIsSkippedAndNotCounted)
{
    Stage(Spec(1, 4, "a"));
    Stage(Spec(1, 4, "a"));
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(PacketRoom.RecordCount, 1);
    EXPECT_EQ(PacketRoom.PacketCount, 1);
    EXPECT_EQ(PacketRoom.DecodedCount, 1);
    EXPECT_EQ(PacketRoom.StagingLength, 0);
}

TEST_F(ExtractTest, RecordRepeatsIgnoreFieldsOutsideTheComparison)
{
    struct Case {
        const char* name;
        void (*vary)(sim::RecordSpec&);
        bool repeat;
    };
    const Case cases[] = {
        {"aux", [](sim::RecordSpec& s) { s.aux = 9; }, true},
        {"class high bit", [](sim::RecordSpec& s) { s.classHighBit = true; }, true},
        {"segmented", [](sim::RecordSpec& s) { s.segmented = true; }, true},
        {"explicit length beyond the room", [](sim::RecordSpec& s) { s.explicitLength = 63; }, true},
        {"segment byte", [](sim::RecordSpec& s) { s.segment = 0; }, false},
        {"payload", [](sim::RecordSpec& s) { s.payload[0] ^= 1; }, false},
        {"payload length", [](sim::RecordSpec& s) { s.explicitLength = 1; }, false},
        {"number", [](sim::RecordSpec& s) { s.number ^= 1; }, false},
    };
    for (const Case& c : cases) {
        ResetLibraryState();
        sim::RecordSpec base = Spec(0x12, 4, "quote");
        base.aux = 0;
        base.explicitLength = 40; // cut to the room: 30 bytes after the aux byte
        base.payload.resize(30, 'q');
        sim::RecordSpec other = base;
        c.vary(other);
        Stage(base);
        Stage(other);
        Run();
        EXPECT_EQ(PacketRoom.PacketCount, 2) << c.name;
        EXPECT_EQ(PacketRoom.DecodedCount, 2) << c.name;
        EXPECT_EQ(PacketRoom.RecordCount, c.repeat ? 1 : 2) << c.name;
    }
}

// Two parts of one notice: the same item, payload and length, only the
// segment byte differs. The second is no repeat: both are stored, in order.
TEST_F(ExtractTest, RecordsThatDifferOnlyInSegmentAreBothStored)
{
    sim::RecordSpec first = Spec(0x1001, 4, "same text");
    first.segment = 3;
    sim::RecordSpec second = first;
    second.segment = 4;
    Stage(first);
    Stage(second);
    Run();
    ASSERT_EQ(PacketRoom.RecordCount, 2);
    const InfoRecord a = PacketRoom.RecordTable[0], b = PacketRoom.RecordTable[1]; // (packed: fields copied out)
    const int32_t segments[2] = {a.Segment, b.Segment};
    EXPECT_EQ(segments[0], 3);
    EXPECT_EQ(segments[1], 4);
    ASSERT_EQ(int(a.PayloadLength), int(b.PayloadLength));
    EXPECT_EQ(std::memcmp(a.Payload, b.Payload, a.PayloadLength), 0);
}

TEST_F(ExtractTest, ARepeatedRecordAfterAnotherIsStoredAgain)
{
    Stage(Spec(1, 4, "a"));
    Stage(Spec(2, 4, "b"));
    Stage(Spec(1, 4, "a"));
    Run();
    EXPECT_EQ(PacketRoom.RecordCount, 3);
}

TEST_F(ExtractTest, RepeatSuppressionCarriesOverToTheNextRun)
{
    Stage(Spec(1, 4, "a"));
    Run();
    sim::RecordSpec same = Spec(1, 4, "a");
    same.aux = 1; // another packet, the same record
    Stage(same);
    Run();
    EXPECT_EQ(PacketRoom.RecordCount, 0);
    EXPECT_EQ(PacketRoom.DecodedCount, 2);
}

TEST_F(ExtractTest, StorageByClassTable)
{
    RegisterInfo(0x21, 2); // (0x21, 2) and (0x211..0x21F, 3)
    RegisterInfo(0xFF0, 3);
    RegisterInfo(0xFF, 2); // sub-items (0xFF1..0xFFF, 3)
    struct Case {
        uint32_t number;
        uint8_t infoClass;
        bool stored;
    };
    const Case cases[] = {
        {0x21, 2, true},   {0x21, 1, false},  {0x22, 2, false},  {0x215, 3, true},  {0x210, 3, false},
        {0xFF0, 3, false}, {0xFF5, 3, false}, {0xFFF, 3, false}, {0x777, 4, true},  {0x12345, 5, true},
        {0x123456, 6, false}, {0, 0, false},
    };
    for (const Case& c : cases) {
        PacketRoom.StagingLength = 0;
        Stage(Spec(c.number, c.infoClass, std::to_string(c.number * 16 + c.infoClass)));
        Run();
        EXPECT_EQ(PacketRoom.RecordCount, c.stored ? 1 : 0) << std::hex << c.number << "," << int(c.infoClass);
    }
}

TEST_F(ExtractTest, AHiddenClassThreeRecordStillBecomesTheLastRecord)
{
    RegisterInfo(0xFF0, 3);
    Stage(Spec(0xFF0, 3, "h"));
    Run();
    EXPECT_EQ(PacketRoom.RecordCount, 0);
    EXPECT_EQ(+PacketRoom.LastRecord.Number, 0xFF0u);
    EXPECT_EQ(PacketRoom.LastRecord.Class, 3);
}

TEST_F(ExtractTest, RejectedPacketsCountAsExaminedOnly)
{
    sim::Packet bad = sim::EncodeRecord(Spec(1, 4, "a"));
    bad[20] ^= 0x01;
    bad[30] ^= 0x01; // payload damage; history too unlike for a repair
    StagePacket(bad);
    Run();
    EXPECT_EQ(PacketRoom.PacketCount, 1);
    EXPECT_EQ(PacketRoom.DecodedCount, 0);
    int32_t packets = -1, decoded = -1;
    TestResult(&packets, &decoded);
    EXPECT_EQ(packets, 1);
    EXPECT_EQ(decoded, 0);
    TestResult(&packets, &decoded);
    EXPECT_EQ(packets, 1);
    EXPECT_EQ(decoded, 0);
}

TEST_F(ExtractTest, ThreeCopiesRepairOneDamagedCopy)
{
    // Damaged copy last: H1 damaged, H2 and H3 sound.
    sim::RecordSpec a = Spec(7, 4, "repair me");
    a.aux = 1;
    sim::RecordSpec b = a;
    b.aux = 2;
    sim::Packet c = sim::EncodeRecord(a);
    c[12] ^= 0x81;
    Stage(a);
    Stage(b);
    StagePacket(c);
    Run();
    EXPECT_EQ(PacketRoom.PacketCount, 3);
    EXPECT_EQ(PacketRoom.DecodedCount, 3);
    EXPECT_EQ(PacketRoom.RecordCount, 1);
}

// 150 staged packets; records from 99 of the first 120, the rest unwanted.
void StageHundredAndFifty()
{
    for (int i = 1; i <= 150; ++i) {
        if (i <= 21)
            Stage(Spec(uint32_t(i), 6, "unwanted")); // class 6, not registered
        else
            Stage(Spec(uint32_t(i), 4, "packet " + std::to_string(i)));
    }
}

class FullTableTest : public ExtractTest, public ::testing::WithParamInterface<int> {};

TEST_P(FullTableTest, KeepsThePacketsNotYetExamined)
{
    CardRoom.InterruptOperation = GetParam();
    StageHundredAndFifty(); // packets 22..120 give the 99 records
    SelectRecords();
    EXPECT_EQ(PacketRoom.RecordCount, 99);
    EXPECT_EQ(DeliveryRoom.DeliveredCount, 99);
    EXPECT_EQ(+PacketRoom.RecordTable[98].Number, 120u);
    EXPECT_EQ(PacketRoom.StagingLength, 1230);
    EXPECT_EQ(PacketRoom.StagingBuffer[0], 0xDF);

    SelectRecords(); // the next call goes on with packet 121
    ASSERT_EQ(DeliveryRoom.DeliveredCount, 30);
    EXPECT_EQ(+PacketRoom.RecordTable[0].Number, 121u);
    EXPECT_EQ(+PacketRoom.RecordTable[29].Number, 150u);
    EXPECT_EQ(PacketRoom.StagingLength, 0);
    EXPECT_EQ(PacketRoom.PacketCount, 150);
}

INSTANTIATE_TEST_SUITE_P(BothOperations, FullTableTest, ::testing::Values(0, 1));

TEST_F(ExtractTest, ExactlyNinetyNineStagedRecordsEmptyTheBuffer)
{
    for (int i = 0; i < 99; ++i)
        Stage(Spec(uint32_t(i), 4, "r"));
    SelectRecords();
    EXPECT_EQ(PacketRoom.RecordCount, 99);
    EXPECT_EQ(PacketRoom.StagingLength, 0);
}

} // namespace
