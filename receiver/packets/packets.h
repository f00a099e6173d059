// Internal operations of packet acquisition, decoding and record
// extraction. The state they work on is in Lib (receiver/core/state.h).
#ifndef VXL_RECEIVER_PACKETS_PACKETS_H
#define VXL_RECEIVER_PACKETS_PACKETS_H

#include <stdint.h>
#include <string.h>

#include "include/vxlrcv.h"
#include "receiver/core/state.h"
#include "receiver/packets/hamming.h"

constexpr uint8_t kPacketMarker = 0xDF;

// Byte positions and fields of a packet.
constexpr int kFlagByte = 1;
constexpr int kClassByte = 2;
constexpr int kNumberByte = 3;  // first (least significant) number nibble
constexpr int kCheckByte = 39;  // check value, low byte first; the payload ends before it
constexpr uint8_t kFlagInvalid = 1;
constexpr uint8_t kFlagAux = 2;
constexpr uint8_t kFlagSegment = 4;
constexpr uint8_t kFlagLength = 8;
constexpr uint8_t kClassDigits = 0x07;
constexpr uint8_t kLengthBits = 0x3F;
constexpr int kPayloadCapacity = 36;

// Four bytes at any address as one word, and back: the packet path's word
// steps (one load or store each, no alignment needed on the x86).
inline uint32_t LoadWord(const uint8_t* bytes)
{
    uint32_t w;
    memcpy(&w, bytes, 4);
    return w;
}

inline void StoreWord(uint8_t* bytes, uint32_t w) { memcpy(bytes, &w, 4); }

// Whether two packets are equal, compared four bytes at a time and up to
// the first difference.
inline bool SamePacket(const uint8_t* a, const uint8_t* b)
{
    for (int i = 0; i < 40; i += 4)
        if (LoadWord(a + i) != LoadWord(b + i))
            return false;
    return a[40] == b[40];
}
static_assert(kPacketSize == 41, "SamePacket: ten words and a byte");

// More packet reads than this in one drain mean a device that never reports
// the end of data: the drain stops as on a quiet end.
constexpr int kDrainReadLimit = 1000;

// Drains the card into StagingBuffer.
void DrainCard();
#if defined(VXL_PACKET_TAP)
// Built into the capture program only: sees every packet read, before any check.
void OnPacketRead(const uint8_t* packet);
// A packet read that timed out part-way: dropped, the drain ends.
void OnPacketCutShort();
#endif

// Majority vote of the history over the packet: 1, or 0 with the packet unchanged.
int RepairPacket(uint8_t* packet);

// Fills RecordTable from StagingBuffer; 1 when it holds a record.
int ExtractRecords();

#endif
