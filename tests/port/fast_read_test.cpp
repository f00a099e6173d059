// The drain's call (QueryAndReadPacket: the status query, then the packet
// read) counts and delivers the same whichever way its reads take:
// a card that answers at once, a card that keeps a byte waiting, and ports
// that start faulting part-way (as the Windows fault handler leaves them:
// each faulting instruction counted in PortsFaulted, a read giving 0xFF).
// Expected counts are worked out from the protocol: after the first faulting
// instruction the library makes no further port operation in the call.
#include <gtest/gtest.h>

#include "platform/host/port_io_host.h"
#include "receiver/dll/library_state.h"
#include "receiver/port/card_port.h"
#include "sim/virtual_card.h"

namespace {

// The virtual card until access number `faultFrom` (counted from 1); from
// there on every access faults as a port instruction without the privilege.
class FaultingPorts final : public PortHandler {
public:
    FaultingPorts(sim::VirtualCard& card, int faultFrom) : card_(card), faultFrom_(faultFrom) {}
    void Out(uint16_t port, uint8_t value) override
    {
        if (Fault())
            return;
        card_.Out(port, value);
    }
    uint8_t In(uint16_t port) override { return Fault() ? 0xFF : card_.In(port); }
    int accesses = 0;

private:
    bool Fault()
    {
        if (++accesses < faultFrom_)
            return false;
        PortRoom.PortsFaulted = PortRoom.PortsFaulted + 1;
        return true;
    }
    sim::VirtualCard& card_;
    int faultFrom_;
};

sim::Packet Numbered()
{
    sim::Packet p;
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = uint8_t(0x40 + i);
    return p;
}

class FastReadTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLibraryState(); }
    void TearDown() override { SetPortHandler(nullptr); }
    sim::VirtualCard card;
    uint16_t base() const { return card.Config().base; }
};

// The accesses: 1 to 3 the status query (command, status read, reply), 4
// the read command, 5 the accept wait's status read, then for byte j the
// status read 2j + 6 and the data read 2j + 7.
TEST_F(FastReadTest, PortsFaultingPartWayThroughAPacket)
{
    for (int from : {4, 5, 6, 7, 8, 43, 86, 87, 88}) {
        ResetLibraryState();
        card.Reset();
        card.QueuePacket(Numbered());
        FaultingPorts ports(card, from);
        SetPortHandler(&ports);
        uint8_t packet[kPacketSize] = {};
        {
            PortCall call;
            EXPECT_EQ(QueryAndReadPacket(base(), packet), kPacketRead) << from;
            EXPECT_EQ(PortRoom.PortOperations, std::min(from, 87)) << from;
        }
        for (int j = 0; j < kPacketSize; ++j) {
            // The command must have reached the card for any byte to come from it.
            const bool fromCard = from > 5 && 2 * j + 7 < from;
            EXPECT_EQ(packet[j], fromCard ? uint8_t(0x40 + j) : 0xFF) << from << " byte " << j;
        }
        EXPECT_EQ(PortRoom.PortsFaulted != 0, from <= 87) << from;
    }
}

// The status query: 1 the command, 2 the status read, 3 the reply. A status
// of 0xFF from faulted ports has the end bits: no packet read follows.
TEST_F(FastReadTest, PortsFaultingPartWayThroughAStatusQuery)
{
    for (int from : {1, 2, 3, 4}) {
        ResetLibraryState();
        card.Reset();
        card.Config().endStatus = 0x04;
        FaultingPorts ports(card, from);
        SetPortHandler(&ports);
        int32_t status = -1;
        {
            PortCall call;
            uint8_t packet[kPacketSize] = {};
            status = QueryAndReadPacket(base(), packet);
            EXPECT_GE(status, 0) << from;
            EXPECT_EQ(PortRoom.PortOperations, std::min(from, 3)) << from;
        }
        EXPECT_EQ(status, from == 4 ? 0x04 : 0xFF) << from;
    }
}

// A byte that keeps the card waiting moves the rest of the packet to the
// checked path: each byte's wait then polls until the bit, and the count and
// the bytes are as on the checked path throughout. The card shows each reply
// byte after 4 status reads with the bit clear: the status query's reply on
// its 5th read (then the reply read), the packet's byte 0 counted from the
// read command (its 4 include the accept wait's read), 5 for each of the
// other 40.
TEST_F(FastReadTest, AByteNotReadyAtOnceAndTheRestOfThePacket)
{
    card.Config().replyDelay = 4;
    card.QueuePacket(Numbered());
    card.SetLogging(true);
    SetPortHandler(&card);
    uint8_t packet[kPacketSize] = {};
    {
        PortCall call;
        ASSERT_EQ(QueryAndReadPacket(base(), packet), kPacketRead);
        EXPECT_EQ(PortRoom.PortOperations, (1 + 5 + 1) + 2 + (4 + 1) + (kPacketSize - 1) * (5 + 1));
    }
    for (int j = 0; j < kPacketSize; ++j)
        EXPECT_EQ(packet[j], uint8_t(0x40 + j)) << j;
    EXPECT_EQ(card.Count(sim::Access::In, 2), size_t(5 + 1 + 4 + (kPacketSize - 1) * 5));
}

// With less budget left than a whole packet's operations, the checked path
// stops at the budget as before: the waits time out there. The budget left
// is the status query's 3 operations and 10 of the packet read's: the
// command, the accept read and four bytes.
TEST_F(FastReadTest, TheLastOperationsOfTheBudget)
{
    card.QueuePacket(Numbered());
    SetPortHandler(&card);
    uint8_t packet[kPacketSize] = {};
    PortCall call;
    PortRoom.PortOperations = kCallPortBudget - 13;
    EXPECT_EQ(QueryAndReadPacket(base(), packet), kPacketCutShort);
    EXPECT_EQ(PortRoom.PortOperations, kCallPortBudget);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(packet[j], uint8_t(0x40 + j)) << j;
}

} // namespace
