// ReceiveInfo: drains the card's packets into StagingBuffer, then runs the
// selection pass. TestResult: the reception counters.
#include <string.h>

#include "receiver/card/card_port.h"
#include "receiver/delivery/delivery.h"
#include "receiver/frame/state.h"
#include "receiver/packets/packets.h"

namespace {

constexpr uint8_t kEndWithClose = 0x01; // end of data, the closing command follows
constexpr uint8_t kEndQuiet = 0x02 | 0x04; // end of data without it
constexpr int kStagingFull = 8200;       // 200 packets

} // namespace

// Ends at the card's end of data, at the first wait that times out (a card
// that does not answer has nothing to deliver; no closing command then), at
// a full StagingBuffer (what the card still holds waits there for the next
// call) and after kDrainReadLimit packet reads.
//
// Each packet is read into the free space after the staged ones and kept by
// counting it in StagingLength; within the drain the packet it is compared
// with is the one staged last, and PreviousPacket takes a copy of that only
// when the drain ends.
namespace {

// Returns the last packet kept, or `previous` when none was.
const uint8_t* DrainInto(uint16_t base, const uint8_t* previous)
{
    for (int reads = 0; reads < kDrainReadLimit; ++reads) {
        if (Lib.StagingLength + kPacketSize > kStagingFull)
            break;
        const int32_t status = QueryStatus(base);
        if (status < 0)
            break;
        if (status & kEndWithClose) {
            CommandAndWait(base, kCmdClose);
            break;
        }
        if (status & kEndQuiet)
            break;
        uint8_t* packet = Lib.StagingBuffer + Lib.StagingLength;
        if (!ReadPacket(base, packet)) {
#if defined(VXL_PACKET_TAP)
            OnPacketCutShort();
#endif
            break; // a packet cut short is dropped
        }
#if defined(VXL_PACKET_TAP)
        OnPacketRead(packet);
#endif
        if (packet[0] != kPacketMarker || SamePacket(packet, previous))
            continue;
        Lib.StagingLength += kPacketSize;
        previous = packet;
    }
    return previous;
}

} // namespace

void DrainCard()
{
    const uint8_t* last = DrainInto(Lib.Settings.port, Lib.PreviousPacket);
    if (last != Lib.PreviousPacket)
        memcpy(Lib.PreviousPacket, last, kPacketSize);
}

extern "C" int32_t VXLAPI ReceiveInfo(void)
{
    {
        PortCall call;
        DrainCard();
    }
    SelectRecords();
    return Lib.DeliveredCount;
}

// A null pointer is skipped: the caller may want only one of the counts.
extern "C" void VXLAPI TestResult(int32_t* packetCount, int32_t* decodedCount)
{
    if (packetCount)
        *packetCount = Lib.PacketCount;
    if (decodedCount)
        *decodedCount = Lib.DecodedCount;
}
