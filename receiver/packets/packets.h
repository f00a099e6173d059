// Internal operations of packet acquisition, decoding and record
// extraction, and the state they work on (PacketRoom).
#ifndef VXL_RECEIVER_PACKETS_PACKETS_H
#define VXL_RECEIVER_PACKETS_PACKETS_H

#include <stdint.h>
#include <string.h>

#include "include/vxlrcv.h"
#include "receiver/packets/hamming.h"
#include "receiver/packets/packet_marker.h"
#include "receiver/port/card_port.h"

constexpr int kStagingCapacity = 8210; // bytes of StagingBuffer
constexpr int kStagingFull = 8200;     // 200 packets: a drain stops there
constexpr int kRecordCapacity = 99;    // RecordTable entries

// The packet room's state, from the packets staged to the records
// extracted. Other rooms read it in place and write it only through the
// operations here.
struct PacketState {
    // packet acquisition. The packet read buffer is the free space after
    // the staged packets: a packet is read where it is staged if kept.
    // PreviousPacket is brought up to date at the end of each drain.
    uint8_t PreviousPacket[kPacketSize] = {};
    uint8_t StagingBuffer[kStagingCapacity] = {};
    int32_t StagingLength = 0;

    // packet decoding: H1, H2, H3 (newest first) in a ring, so that a new
    // packet takes the oldest one's place and nothing moves. H1 is in entry
    // HistoryNewest, H2 and H3 in the entries after it (HistoryPacket).
    // H1 is also record extraction's LastPacket: both are the last packet
    // examined, changed together by every packet examined.
    // While record extraction runs, an entry may stand for a packet where it
    // is staged (HistoryStaged: its offset in StagingBuffer, -1 when the
    // entry holds its packet itself); extraction copies those into the ring
    // before StagingBuffer changes, so between calls the ring holds all three.
    uint8_t PacketHistory[3][kPacketSize] = {};
    int32_t HistoryNewest = 0;
    int16_t HistoryStaged[3] = {-1, -1, -1};

    // record extraction (LastPacket: see the history above)
    alignas(4) InfoRecord LastRecord = {}; // aligned: callers read its fields in place
    int32_t ExtractionIndex = 0;
    int32_t PacketCount = 0;
    int32_t DecodedCount = 0;
    InfoRecord RecordTable[kRecordCapacity] = {};
    int32_t RecordCount = 0;
};

extern PacketState PacketRoom;

// PacketHistory by age: 0 is H1 (the newest), 1 is H2, 2 is H3.
inline const uint8_t* HistoryPacket(int age)
{
    int entry = PacketRoom.HistoryNewest + age;
    if (entry >= 3)
        entry -= 3;
    const int staged = PacketRoom.HistoryStaged[entry];
    return staged < 0 ? PacketRoom.PacketHistory[entry] : PacketRoom.StagingBuffer + staged;
}

// The last packet examined by record extraction.
inline const uint8_t* LastPacket() { return HistoryPacket(0); }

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

// A packet source other than the card (the network build's datagrams,
// receiver/net/): `count` packets into StagingBuffer, after those staged,
// with the card drain's checks (a packet without the marker or a repeat of
// the one staged last is dropped). The caller sees that they fit
// (kStagingFull).
inline void StagePackets(const uint8_t* packets, int count)
{
    const uint8_t* previous = PacketRoom.PreviousPacket;
    uint8_t* slot = PacketRoom.StagingBuffer + PacketRoom.StagingLength;
    const uint8_t* packet = packets;
    for (int i = 0; i < count; ++i, packet += kPacketSize) {
        if (packet[0] != kPacketMarker || SamePacket(packet, previous))
            continue;
        memcpy(slot, packet, kPacketSize);
        previous = slot;
        slot += kPacketSize;
    }
    PacketRoom.StagingLength = int32_t(slot - PacketRoom.StagingBuffer);
    if (previous != PacketRoom.PreviousPacket)
        memcpy(PacketRoom.PreviousPacket, previous, kPacketSize);
}

// The history as at load: three empty packets, which no repair matches
// (a source's break: what came before it repairs nothing after it).
inline void ClearPacketHistory()
{
    memset(PacketRoom.PacketHistory, 0, sizeof PacketRoom.PacketHistory);
    PacketRoom.HistoryNewest = 0;
    for (int i = 0; i < 3; ++i)
        PacketRoom.HistoryStaged[i] = -1;
}

// Selection's start: RecordTable empty.
inline void EmptyRecordTable() { PacketRoom.RecordCount = 0; }

// One record over another, fourteen words and a byte, each moved by a load
// and a store: on the 486 and the Pentium quicker than a string move's
// start-up for 57 bytes.
inline void MoveRecord(InfoRecord* to, const InfoRecord* from)
{
    const uint8_t* f = reinterpret_cast<const uint8_t*>(from);
    uint8_t* t = reinterpret_cast<uint8_t*>(to);
#pragma GCC unroll 14
    for (int i = 0; i < 56; i += 4)
        StoreWord(t + i, LoadWord(f + i));
    t[56] = f[56];
}
static_assert(sizeof(InfoRecord) == 57, "MoveRecord copies 14 words and a byte");

// Selection's compaction: a record chosen moves down to entry `to` of
// RecordTable (at or below its own).
inline void MoveRecordDown(int32_t to, const InfoRecord* from) { MoveRecord(&PacketRoom.RecordTable[to], from); }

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
