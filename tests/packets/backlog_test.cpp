// Nothing received is thrown away: a backlog larger than StagingBuffer waits
// on the card and comes out, in order, over the following calls. And the
// output pointers of TestResult and DataAcquisition may be null.
#include <gtest/gtest.h>

#include <vector>

#include "include/vxlrcv.h"
#include "receiver/card/detect.h"
#include "receiver/config/config_state.h"
#include "receiver/packets/packets.h"
#include "sim/broadcast/encoder.h"
#include "tests/support/library_fixture.h"

namespace {

// Item (0x12, 2), registered; the payload numbers the packets.
sim::Packet Numbered(int n)
{
    sim::RecordSpec s;
    s.infoClass = 2;
    s.number = 0x12;
    s.explicitLength = 2;
    s.payload = {uint8_t(n >> 8), uint8_t(n)};
    return sim::EncodeRecord(s);
}

class Backlog : public LibraryTest, public ::testing::WithParamInterface<int> {};

TEST_P(Backlog, FourHundredQueuedPacketsAreAllDeliveredInOrder)
{
    ConfigRoom.Settings.port = base();
    CardRoom.InterruptOperation = GetParam();
    card.SetLogging(false);
    ASSERT_GE(card.Config().fifoCapacity, 400u);
    RegisterInfo(0x12, 2);
    for (int n = 0; n < 400; ++n)
        card.QueuePacket(Numbered(n));

    // 200 staged per drain at most and 99 records per call: 99 four times,
    // then the last 4, then nothing.
    std::vector<int32_t> perCall;
    std::vector<int> got;
    for (int call = 0; call < 8; ++call) {
        const int32_t n = ReceiveInfo();
        perCall.push_back(n);
        for (int32_t i = 0; i < n; ++i) {
            InfoRecord r{};
            ASSERT_EQ(DataAcquisition(i, &r), 1);
            got.push_back(r.Payload[0] << 8 | r.Payload[1]);
        }
    }
    EXPECT_EQ(perCall, (std::vector<int32_t>{99, 99, 99, 99, 4, 0, 0, 0}));
    ASSERT_EQ(got.size(), 400u);
    for (int n = 0; n < 400; ++n)
        ASSERT_EQ(got[size_t(n)], n);
    EXPECT_EQ(card.PendingPackets(), 0u);
}

INSTANTIATE_TEST_SUITE_P(InterruptOperation, Backlog, ::testing::Values(0, 1));

// A card that stops answering: the drain ends at the first time-out, sends
// no closing command, and what an earlier call left staged is still
// delivered.
TEST_F(Backlog, ATimedOutDrainKeepsWhatIsStaged)
{
    ConfigRoom.Settings.port = base();
    card.SetLogging(false);
    RegisterInfo(0x12, 2);
    for (int n = 0; n < 150; ++n)
        card.QueuePacket(Numbered(n));
    ASSERT_EQ(ReceiveInfo(), 99); // 150 staged, 51 of them left
    card.Config().replyDelay = sim::kNever;
    EXPECT_EQ(ReceiveInfo(), 51);
    EXPECT_EQ(card.ClosingCommands(), 1); // only the first drain's
    InfoRecord r{};
    ASSERT_EQ(DataAcquisition(50, &r), 1);
    EXPECT_EQ(r.Payload[1], 149);
}

class NullPointers : public LibraryTest {};

TEST_F(NullPointers, TestResultSkipsANullCounter)
{
    PacketRoom.PacketCount = 12;
    PacketRoom.DecodedCount = 10;
    int32_t packets = -1, decoded = -1;
    TestResult(nullptr, &decoded);
    EXPECT_EQ(decoded, 10);
    TestResult(&packets, nullptr);
    EXPECT_EQ(packets, 12);
    TestResult(nullptr, nullptr);
    EXPECT_EQ(PacketRoom.PacketCount, 12);
    EXPECT_EQ(PacketRoom.DecodedCount, 10);
}

TEST_F(NullPointers, DataAcquisitionWithoutABufferReturnsZeroWithARecordReady)
{
    ConfigRoom.Settings.port = base();
    RegisterInfo(0x12, 2);
    card.QueuePacket(Numbered(7));
    ASSERT_EQ(ReceiveInfo(), 1);
    EXPECT_EQ(DataAcquisition(0, nullptr), 0);
    InfoRecord r{};
    EXPECT_EQ(DataAcquisition(0, &r), 1); // the record is still there
    EXPECT_EQ(r.Payload[1], 7);
}

} // namespace
