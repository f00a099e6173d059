// The digest of a run of the packet path, and the values pinned for the
// three bench streams. Freestanding (no C or C++ library), so that the
// program that runs the packet path on a 486 model (tests/cpu486/) computes
// it with the same code as the digest test (tests/bench/packets_digest.cpp).
#ifndef VXL_TESTS_BENCH_DIGEST_H
#define VXL_TESTS_BENCH_DIGEST_H

#include <stddef.h>
#include <stdint.h>

#include "receiver/delivery/delivery.h"
#include "receiver/packets/packets.h"
#include "receiver/registry/registry.h"

namespace bench {

// Records per stream (scripts/bench-packets.sh's default) and the
// generator's seeds of the two runs.
constexpr size_t kDigestRecords = 20000;
constexpr uint32_t kStagedSeed = 11;
constexpr uint32_t kCardSeed = 12;
// Packets per ReceiveInfo call in the card runs.
constexpr int kBatch = 120;

// They were computed from the code as it was before the packet path was
// reworked for speed; any change to what the path delivers, counts or keeps
// changes them.
struct Pinned {
    const char* stream;
    uint64_t staged; // through SelectRecords, staged as the drain stages
    uint64_t card;   // through the virtual card and ReceiveInfo
};
constexpr Pinned kPinned[] = {
    {"clean", 0x83f78d80613f5d53ull, 0x1eddac90ffca0089ull},
    {"three-copy", 0xa862e682df62d279ull, 0xc572c664856bcef2ull},
    {"byte-error", 0xc61784d0a5f5790dull, 0xfc140e25829db47eull},
};

// FNV-1a: two runs that hand out the same bytes and leave the same state
// have the same digest.
struct Digest {
    uint64_t value = 14695981039346656037ull;
    void Add(const void* bytes, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            value = (value ^ static_cast<const uint8_t*>(bytes)[i]) * 1099511628211ull;
    }
    void Add(int32_t v) { Add(&v, sizeof v); }
};

// What extraction and selection leave behind, as the library's data model
// has it: the packets last examined and last staged, the history newest
// first, the last record, the counters, the registration tables and the
// records of the last pass (entries 0 to RecordCount - 1; the entries behind
// them are not part of any result).
inline void DigestState(Digest& d)
{
    d.Add(LastPacket(), kPacketSize);
    d.Add(PacketRoom.PreviousPacket, kPacketSize);
    for (int age = 0; age < 3; ++age)
        d.Add(HistoryPacket(age), kPacketSize);
    d.Add(&PacketRoom.LastRecord, sizeof PacketRoom.LastRecord);
    d.Add(PacketRoom.PacketCount);
    d.Add(PacketRoom.DecodedCount);
    d.Add(PacketRoom.StagingLength);
    d.Add(PacketRoom.StagingBuffer, size_t(PacketRoom.StagingLength));
    d.Add(RegistryRoom.FilterTable, sizeof RegistryRoom.FilterTable);
    d.Add(RegistryRoom.FilterCount);
    d.Add(RegistryRoom.ItemTable, sizeof RegistryRoom.ItemTable);
    d.Add(RegistryRoom.ItemCount);
    d.Add(PacketRoom.RecordCount);
    d.Add(PacketRoom.RecordTable, sizeof(InfoRecord) * size_t(PacketRoom.RecordCount));
    d.Add(DeliveryRoom.DeliveredCount);
}

} // namespace bench

#endif
