// The drain into StagingBuffer: status replies, marker and repeat filters,
// the full buffer and the bound on packet reads.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/host/port_io_host.h"
#include "receiver/config/config_state.h"
#include "receiver/dll/library_state.h"
#include "receiver/packets/packets.h"
#include "sim/broadcast/encoder.h"
#include "tests/packets/scripted_port.h"

namespace {

class DrainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLibraryState();
        ConfigRoom.Settings.port = 736;
        SetPortHandler(&port);
    }
    void TearDown() override { SetPortHandler(nullptr); }

    static sim::Packet Numbered(int n)
    {
        sim::Packet p;
        p.fill(uint8_t(n));
        p[0] = 0xDF;
        return p;
    }
    int Staged() const { return PacketRoom.StagingLength / 41; }
    uint8_t StagedTag(int k) const { return PacketRoom.StagingBuffer[41 * k + 1]; }

    ScriptedPort port;
};

TEST_F(DrainTest, StatusRepliesTable)
{
    struct Case {
        uint8_t status;
        int reads;    // packets read before the scripted end (status 0x01)
        int closings; // closing commands sent
    };
    const Case cases[] = {
        {0x01, 0, 1}, {0x02, 0, 0}, {0x04, 0, 0}, {0x03, 0, 1}, // bit value 1 is tested first
        {0x07, 0, 1}, {0x06, 0, 0}, {0x08, 1, 1}, {0xF8, 1, 1}, {0x00, 1, 1},
    };
    for (const Case& c : cases) {
        ResetLibraryState();
        ConfigRoom.Settings.port = 736;
        port = ScriptedPort{};
        port.statuses = {c.status};
        port.packets = {Numbered(5)};
        DrainCard();
        EXPECT_EQ(port.reads, c.reads) << int(c.status);
        EXPECT_EQ(port.closings, c.closings) << int(c.status);
        EXPECT_EQ(Staged(), c.reads) << int(c.status);
    }
}

TEST_F(DrainTest, MarkerAndRepeatFilters)
{
    sim::Packet unmarked = Numbered(9);
    unmarked[0] = 0xDE;
    port.statuses = {0, 0, 0, 0, 0, 0};
    port.packets = {Numbered(1), Numbered(1), unmarked, Numbered(2), Numbered(1), Numbered(1)};
    DrainCard();
    ASSERT_EQ(Staged(), 3);
    EXPECT_EQ(StagedTag(0), 1);
    EXPECT_EQ(StagedTag(1), 2);
    EXPECT_EQ(StagedTag(2), 1);
    EXPECT_EQ(PacketRoom.PreviousPacket[1], 1); // the unmarked packet never became the previous one
}

TEST_F(DrainTest, PreviousPacketCarriesOverToTheNextDrain)
{
    port.statuses = {0};
    port.packets = {Numbered(4)};
    DrainCard();
    PacketRoom.StagingLength = 0;
    port.statuses = {0, 0};
    port.packets = {Numbered(4), Numbered(6)};
    DrainCard();
    ASSERT_EQ(Staged(), 1);
    EXPECT_EQ(StagedTag(0), 6);
}

// 200 packets fill StagingBuffer; the drain then stops before its next
// status query, and what the card still holds waits there.
TEST_F(DrainTest, AFullStagingBufferStopsTheDrainAndThePacketsStayOnTheCard)
{
    for (int i = 0; i < 201; ++i) {
        port.statuses.push_back(0);
        port.packets.push_back(Numbered(i + 1));
    }
    DrainCard();
    EXPECT_EQ(PacketRoom.StagingLength, 8200);
    EXPECT_EQ(StagedTag(0), 1);
    EXPECT_EQ(StagedTag(199), 200);
    EXPECT_EQ(port.reads, 200);
    EXPECT_EQ(port.statuses.size(), 1u); // the 201st status query was not sent
    EXPECT_EQ(port.packets.size(), 1u);
    EXPECT_EQ(port.closings, 0);

    // Extraction used 50 packets: the next drain fills up again from 150.
    PacketRoom.StagingLength = 150 * 41;
    port.statuses.push_back(0x01);
    DrainCard();
    EXPECT_EQ(PacketRoom.StagingLength, 151 * 41);
    EXPECT_EQ(StagedTag(150), 201);
    EXPECT_EQ(port.closings, 1);
}

// A card whose status replies never end the data and whose packets all
// repeat (nothing new to stage): the bound on packet reads ends the drain.
TEST_F(DrainTest, EndsAfterAThousandPacketReadsWithoutTheClosingCommand)
{
    port.after = 0x00;
    for (int i = 0; i < 1500; ++i)
        port.packets.push_back(Numbered(7));
    DrainCard();
    EXPECT_EQ(port.reads, 1000);
    EXPECT_EQ(port.closings, 0);
    EXPECT_EQ(Staged(), 1);
}

TEST_F(DrainTest, AQuietEndStillDeliversWhatWasLeftStaged)
{
    sim::RecordSpec s;
    s.infoClass = 4;
    s.number = 0x1234;
    s.payload = {'l', 'e', 'f', 't'};
    s.explicitLength = 4;
    const sim::Packet left = sim::EncodeRecord(s);
    std::memcpy(PacketRoom.StagingBuffer, left.data(), 41);
    PacketRoom.StagingLength = 41;
    port.statuses = {0x04};
    port.packets = {Numbered(1)};
    EXPECT_EQ(ReceiveInfo(), 1);
    EXPECT_EQ(port.reads, 0);
    EXPECT_EQ(port.closings, 0);
    InfoRecord r{};
    ASSERT_EQ(DataAcquisition(0, &r), 1);
    EXPECT_EQ(r.Payload[0], 'l');
}

// Handshakes answered, but every status reply and packet byte reads 0 (no
// end of data, no marker). A card that answers no handshake at all is in
// tests/card/fault_table_test.cpp.
TEST_F(DrainTest, ReceiveInfoReturnsWhenStatusAndPacketsReadZero)
{
    port.after = 0x00;
    EXPECT_EQ(ReceiveInfo(), 0);
    EXPECT_EQ(port.reads, 1000);
    EXPECT_EQ(PacketRoom.StagingLength, 0);
}

} // namespace
