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
void DrainCard()
{
    const uint16_t base = Lib.Settings.port;
    for (int reads = 0; reads < kDrainReadLimit; ++reads) {
        if (Lib.StagingLength + kPacketSize > kStagingFull)
            return;
        uint8_t status;
        if (!QueryStatus(base, &status))
            return;
        if (status & kEndWithClose) {
            CommandAndWait(base, kCmdClose);
            return;
        }
        if (status & kEndQuiet)
            return;
        if (!ReadPacket(base, Lib.ReadBuffer)) {
#if defined(VXL_PACKET_TAP)
            OnPacketCutShort();
#endif
            return; // a packet cut short is dropped
        }
#if defined(VXL_PACKET_TAP)
        OnPacketRead(Lib.ReadBuffer);
#endif
        if (Lib.ReadBuffer[0] != kPacketMarker)
            continue;
        if (memcmp(Lib.ReadBuffer, Lib.PreviousPacket, kPacketSize) == 0)
            continue;
        memcpy(Lib.StagingBuffer + Lib.StagingLength, Lib.ReadBuffer, kPacketSize);
        memcpy(Lib.PreviousPacket, Lib.ReadBuffer, kPacketSize);
        Lib.StagingLength += kPacketSize;
    }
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
