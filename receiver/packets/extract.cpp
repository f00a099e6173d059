// Record extraction: the staged packets, in arrival order, into RecordTable.
#include <string.h>

#include "include/vxlrcv.h"
#include "receiver/packets/decoding.h"
#include "receiver/packets/packets.h"
#include "receiver/registry/registry.h"

// The drain stages at most 200 packets; the last one's bytes after it are
// still StagingBuffer's, as DecodeInto wants them.
static_assert(200 * kPacketSize + kDecodeSlack <= kStagingCapacity, "room to decode the last staged packet");

namespace {

constexpr uint8_t kHiddenClass = 3;
constexpr uint32_t kHiddenFrom = 0xFF0; // class-3 numbers 4080..4095 are never stored

bool Repeats(const InfoRecord& r, const InfoRecord& last)
{
    return r.Class == last.Class && r.Number == last.Number && r.Segment == last.Segment &&
           r.PayloadLength == last.PayloadLength && memcmp(r.Payload, last.Payload, r.PayloadLength) == 0;
}

// Full: the packets not yet examined wait for the next call, in polled
// operation as well, so that they are neither examined twice nor lost.
void KeepUnexamined()
{
    const int used = PacketRoom.ExtractionIndex * kPacketSize;
    KeepHistory();
    if (used < PacketRoom.StagingLength) {
        PacketRoom.StagingLength -= used;
        memmove(PacketRoom.StagingBuffer, PacketRoom.StagingBuffer + used, size_t(PacketRoom.StagingLength));
    } else {
        PacketRoom.StagingLength = 0;
    }
}

// A record decoded into the next free entry (as extraction does) is already in place.
inline int AppendInPlace(const InfoRecord* record)
{
    InfoRecord* entry = &PacketRoom.RecordTable[PacketRoom.RecordCount];
    if (record != entry)
        *entry = *record;
    ++PacketRoom.RecordCount;
    if (PacketRoom.RecordCount < kRecordCapacity)
        return 1;
    KeepUnexamined();
    return 0;
}

} // namespace

// LastRecord: within a run the last record accepted as new is `last`,
// either LastRecord itself or the RecordTable entry it was appended as
// (which nothing changes before the run ends); LastRecord takes a copy of
// an appended one only when the run ends.
int ExtractRecords()
{
    PacketRoom.ExtractionIndex = 0;
    const InfoRecord* last = &PacketRoom.LastRecord;
    const uint8_t* lastPacket = LastPacket(); // H1, staged or in the ring
    int result;
    for (;;) {
        if (PacketRoom.StagingLength == 0 || PacketRoom.ExtractionIndex * kPacketSize >= PacketRoom.StagingLength) {
            KeepHistory();
            PacketRoom.StagingLength = 0;
            result = PacketRoom.RecordCount != 0;
            break;
        }
        // Decoded where it is staged, and kept in the history there until
        // the run ends; only a repair needs a packet of its own.
        const int offset = PacketRoom.ExtractionIndex * kPacketSize;
        const uint8_t* packet = PacketRoom.StagingBuffer + offset;
        ++PacketRoom.ExtractionIndex;

        if (SamePacket(packet, lastPacket))
            continue;
        ++PacketRoom.PacketCount;
        PushStagedIntoHistory(offset); // the packet is LastPacket from here on
        lastPacket = packet;
        // Decoded straight into the next free entry of RecordTable, which
        // RecordCount does not cover until the record is appended. The
        // repair's vote is of the history alone, so its packet needs no
        // copy of the staged one first.
        InfoRecord& record = PacketRoom.RecordTable[PacketRoom.RecordCount];
        if (!DecodeInto(packet, &record)) {
            uint8_t repaired[kPacketSize + kDecodeSlack];
            memset(repaired + kPacketSize, 0, kDecodeSlack);
            if (!RepairPacket(repaired) || !DecodeInto(repaired, &record))
                continue;
        }
        ++PacketRoom.DecodedCount;

        if (Repeats(record, *last))
            continue;
        // Classes 4 and 5 are kept whatever is registered: no search for them.
        const bool hidden = record.Class == kHiddenClass && record.Number >= kHiddenFrom;
        if (hidden || !(IsOpenClass(record.Class) || InFilterTable(record.Number, record.Class))) {
            // Not stored: its entry is the next record's, so LastRecord takes it now.
            PacketRoom.LastRecord = record;
            last = &PacketRoom.LastRecord;
            continue;
        }
        last = &record;
        if (!AppendInPlace(&record)) {
            result = 1; // the history is kept by AppendInPlace
            break;
        }
    }
    if (last != &PacketRoom.LastRecord)
        PacketRoom.LastRecord = *last;
    return result;
}
