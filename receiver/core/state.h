// The library-wide state: one static record shared by every exported call of
// the process. Zero at load, apart from the constant sets given their values
// here. Each module owns the fields listed under its heading; nothing here
// is allocated.
#ifndef VXL_RECEIVER_CORE_STATE_H
#define VXL_RECEIVER_CORE_STATE_H

#include <stdint.h>

#include "include/vxlrcv.h"
#include "platform/win32_api.h"

constexpr int kPacketSize = 41;           // one RawPacket as the card hands it over
constexpr int kStagingCapacity = 8210;    // bytes of StagingBuffer
constexpr int kRecordCapacity = 99;       // RecordTable entries
constexpr int kDeliveryCapacity = 100;    // DeliveryList entries

struct LibraryState {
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

    // selection and delivery
    int32_t DeliveryList[kDeliveryCapacity] = {};
    int32_t DeliveredCount = 0;
};

extern LibraryState Lib;

// PacketHistory by age: 0 is H1 (the newest), 1 is H2, 2 is H3.
inline const uint8_t* HistoryPacket(int age)
{
    int entry = Lib.HistoryNewest + age;
    if (entry >= 3)
        entry -= 3;
    const int staged = Lib.HistoryStaged[entry];
    return staged < 0 ? Lib.PacketHistory[entry] : Lib.StagingBuffer + staged;
}

// The last packet examined by record extraction.
inline const uint8_t* LastPacket() { return HistoryPacket(0); }

#endif
