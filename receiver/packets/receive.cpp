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
constexpr int kStagingLimit = 8209;

} // namespace

void DrainCard()
{
    const uint16_t base = Lib.Settings.port;
    for (int reads = 0; reads < kDrainReadLimit; ++reads) {
        const uint8_t status = QueryStatus(base);
        if (status & kEndWithClose) {
            CommandAndWait(base, kCmdClose);
            return;
        }
        if (status & kEndQuiet)
            return;
        ReadPacket(base, Lib.ReadBuffer);
#if defined(VXL_PACKET_TAP)
        OnPacketRead(Lib.ReadBuffer);
#endif
        if (Lib.ReadBuffer[0] != kPacketMarker)
            continue;
        if (memcmp(Lib.ReadBuffer, Lib.PreviousPacket, kPacketSize) == 0)
            continue;
        if (Lib.StagingLength + kPacketSize > kStagingLimit)
            Lib.StagingLength = 0; // overflow: everything still staged is dropped
        memcpy(Lib.StagingBuffer + Lib.StagingLength, Lib.ReadBuffer, kPacketSize);
        memcpy(Lib.PreviousPacket, Lib.ReadBuffer, kPacketSize);
        Lib.StagingLength += kPacketSize;
    }
}

extern "C" int32_t VXLAPI ReceiveInfo(void)
{
    DrainCard();
    SelectRecords();
    return Lib.DeliveredCount;
}

extern "C" void VXLAPI TestResult(int32_t* packetCount, int32_t* decodedCount)
{
    *packetCount = Lib.PacketCount;
    *decodedCount = Lib.DecodedCount;
}
