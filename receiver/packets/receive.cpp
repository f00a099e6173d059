// Packet acquisition: the drain of the card's packets into StagingBuffer
// (ReceiveInfo's first step). TestResult: the reception counters.
#include <string.h>

#include "include/vxlrcv.h"
#include "receiver/config/config_state.h"
#include "receiver/packets/packets.h"
#include "receiver/port/card_port.h"

#if !defined(VXL_NET_BUILD) // the network build drains the relay's datagrams instead (receiver/net/)
// Ends at the card's end of data, at the first wait that times out (a card
// that does not answer has nothing to deliver; no closing command then), at
// a full StagingBuffer (what the card still holds waits there for the next
// call) and after kDrainReadLimit packet reads.
//
// Each packet is read into `slot`, the free space after the staged ones,
// and kept by moving `slot` on past it; within the drain the packet it is
// compared with is the one staged last. StagingLength and PreviousPacket
// are brought up to date when the drain ends: the loop keeps its state in
// locals (registers on the i386; the port calls change neither).
void DrainCard()
{
    const uint16_t base = ConfigRoom.Settings.port;
    const uint8_t* previous = PacketRoom.PreviousPacket;
    uint8_t* slot = PacketRoom.StagingBuffer + PacketRoom.StagingLength;
    // The last place a packet can be staged; it changes only when one is.
    const uint8_t* const lastPlace = PacketRoom.StagingBuffer + (kStagingFull - kPacketSize);
    if (slot <= lastPlace) {
        for (int reads = 0; reads < kDrainReadLimit; ++reads) {
            const int32_t got = QueryAndReadPacket(base, slot);
            if (got != kPacketRead) {
                if (got == kPacketCutShort) {
#if defined(VXL_PACKET_TAP)
                    OnPacketCutShort();
#endif
                    // a packet cut short is dropped
                } else if (got >= 0 && (got & kStatusEndWithClose)) {
                    CommandAndWait(base, kCmdClose);
                }
                break; // the end of data, a time-out or a packet cut short
            }
#if defined(VXL_PACKET_TAP)
            OnPacketRead(slot);
#endif
            // A repeat of the packet staged last is dropped, and so is a
            // packet without the marker. The first words are compared before
            // the marker is tested: a repeat is then dropped by the compare
            // alone, and a packet whose first word differs from the last
            // one's is tested for the marker as before.
            if (LoadWord(slot) == LoadWord(previous) && SamePacket(slot, previous))
                continue;
            if (slot[0] != kPacketMarker)
                continue;
            previous = slot;
            slot += kPacketSize;
            if (slot > lastPlace)
                break;
        }
    }
    PacketRoom.StagingLength = int32_t(slot - PacketRoom.StagingBuffer);
    if (previous != PacketRoom.PreviousPacket)
        memcpy(PacketRoom.PreviousPacket, previous, kPacketSize);
}
#endif

// A null pointer is skipped: the caller may want only one of the counts.
extern "C" void VXLAPI TestResult(int32_t* packetCount, int32_t* decodedCount)
{
    if (packetCount)
        *packetCount = PacketRoom.PacketCount;
    if (decodedCount)
        *decodedCount = PacketRoom.DecodedCount;
}
