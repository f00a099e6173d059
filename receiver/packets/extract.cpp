// Record extraction: the staged packets, in arrival order, into RecordTable.
#include <string.h>

#include "receiver/core/state.h"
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
    const int used = Lib.ExtractionIndex * kPacketSize;
    KeepHistory();
    if (used < Lib.StagingLength) {
        Lib.StagingLength -= used;
        memmove(Lib.StagingBuffer, Lib.StagingBuffer + used, size_t(Lib.StagingLength));
    } else {
        Lib.StagingLength = 0;
    }
}

// A record decoded into the next free entry (as extraction does) is already in place.
inline int AppendInPlace(const InfoRecord* record)
{
    InfoRecord* entry = &Lib.RecordTable[Lib.RecordCount];
    if (record != entry)
        *entry = *record;
    ++Lib.RecordCount;
    if (Lib.RecordCount < kRecordCapacity)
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
    Lib.ExtractionIndex = 0;
    const InfoRecord* last = &Lib.LastRecord;
    const uint8_t* lastPacket = LastPacket(); // H1, staged or in the ring
    int result;
    for (;;) {
        if (Lib.StagingLength == 0 || Lib.ExtractionIndex * kPacketSize >= Lib.StagingLength) {
            KeepHistory();
            Lib.StagingLength = 0;
            result = Lib.RecordCount != 0;
            break;
        }
        // Decoded where it is staged, and kept in the history there until
        // the run ends; only a repair needs a packet of its own.
        const int offset = Lib.ExtractionIndex * kPacketSize;
        const uint8_t* packet = Lib.StagingBuffer + offset;
        ++Lib.ExtractionIndex;

        if (SamePacket(packet, lastPacket))
            continue;
        ++Lib.PacketCount;
        PushStagedIntoHistory(offset); // the packet is LastPacket from here on
        lastPacket = packet;
        // Decoded straight into the next free entry of RecordTable, which
        // RecordCount does not cover until the record is appended. The
        // repair's vote is of the history alone, so its packet needs no
        // copy of the staged one first.
        InfoRecord& record = Lib.RecordTable[Lib.RecordCount];
        if (!DecodeInto(packet, &record)) {
            uint8_t repaired[kPacketSize + kDecodeSlack];
            memset(repaired + kPacketSize, 0, kDecodeSlack);
            if (!RepairPacket(repaired) || !DecodeInto(repaired, &record))
                continue;
        }
        ++Lib.DecodedCount;

        if (Repeats(record, *last))
            continue;
        // Classes 4 and 5 are kept whatever is registered: no search for them.
        const bool hidden = record.Class == kHiddenClass && record.Number >= kHiddenFrom;
        if (hidden || !(IsOpenClass(record.Class) || InFilterTable(record.Number, record.Class))) {
            // Not stored: its entry is the next record's, so LastRecord takes it now.
            Lib.LastRecord = record;
            last = &Lib.LastRecord;
            continue;
        }
        last = &record;
        if (!AppendInPlace(&record)) {
            result = 1; // the history is kept by AppendInPlace
            break;
        }
    }
    if (last != &Lib.LastRecord)
        Lib.LastRecord = *last;
    return result;
}
