// Runs of the bench streams through the library, shared by the benchmark
// (tests/bench/packets_bench.cpp) and the digest test
// (tests/bench/packets_digest.cpp): the broadcast as the card receives it,
// the packets as the drain stages them, runs through SelectRecords alone or
// through the virtual card and the whole ReceiveInfo, and a digest of every
// record handed out and of the state the runs leave.
#ifndef VXL_TESTS_BENCH_BENCH_RUN_H
#define VXL_TESTS_BENCH_BENCH_RUN_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "include/vxlrcv.h"
#include "platform/host/port_io_host.h"
#include "receiver/core/state.h"
#include "receiver/delivery/delivery.h"
#include "receiver/registry/registry.h"
#include "sim/broadcast/encoder.h"
#include "sim/broadcast/transmitter.h"
#include "sim/virtual_card.h"
#include "tests/bench/bench_stream.h"
#include "tests/bench/digest.h"

namespace bench {

constexpr int kBatch = 120; // packets per ReceiveInfo call

inline void RegisterSixteen()
{
    for (const Registration& r : SixteenItems())
        RegisterInfo(int32_t(r.number), r.infoClass);
}

// What the card delivers: each record in as many copies, with bit errors
// and damaged bytes.
inline std::vector<sim::Packet> Broadcast(size_t records, uint32_t seed, StreamKind kind)
{
    sim::TransmitterOptions options;
    options.repeats = kind.copies;
    options.bitErrorRate = kind.bitErrorRate;
    options.seed = seed;
    sim::Transmitter tx(options);
    std::vector<sim::Packet> out;
    for (const sim::RecordSpec& s : Records(records, seed))
        tx.TransmitInto(sim::EncodeRecord(s), out);
    DamageBytes(out, kind.byteErrorRate, seed);
    return out;
}

// The drain's filters, so that a run of SelectRecords alone stages what a
// drain stages.
inline std::vector<sim::Packet> Staged(const std::vector<sim::Packet>& received)
{
    std::vector<sim::Packet> staged;
    sim::Packet previous{};
    for (const sim::Packet& p : received) {
        if (p[0] != sim::kMarker || p == previous)
            continue;
        staged.push_back(p);
        previous = p;
    }
    return staged;
}

// Fetches the records the last call made ready, as an application does;
// with a digest, adds each one to it.
inline void Fetch(int32_t count, Digest* d)
{
    for (int32_t i = 0; i < count; ++i) {
        InfoRecord r;
        DataAcquisition(i, &r);
        if (d)
            d->Add(&r, sizeof r);
    }
}

// The staged packets through SelectRecords in batches; returns the records
// delivered.
inline long RunStaged(const std::vector<sim::Packet>& staged, Digest* d = nullptr)
{
    long delivered = 0;
    for (size_t at = 0; at < staged.size(); at += kBatch) {
        const size_t n = std::min(staged.size() - at, size_t(kBatch));
        std::memcpy(Lib.StagingBuffer + Lib.StagingLength, staged[at].data(), n * kPacketSize);
        Lib.StagingLength += int32_t(n * kPacketSize);
        do {
            SelectRecords();
            delivered += Lib.DeliveredCount;
            if (d)
                Fetch(Lib.DeliveredCount, d);
        } while (Lib.StagingLength != 0);
    }
    return delivered;
}

// The packets, in batches of kBatch, through the virtual card and the whole
// ReceiveInfo (drain and selection), each record fetched with
// DataAcquisition; returns the records delivered.
inline long RunThroughCard(const std::vector<sim::Packet>& received, sim::VirtualCard& card, Digest* d = nullptr)
{
    long delivered = 0;
    for (size_t at = 0; at < received.size(); at += kBatch) {
        const size_t end = std::min(received.size(), at + kBatch);
        for (size_t i = at; i < end; ++i)
            card.QueuePacket(received[i]);
        do {
            const int32_t n = ReceiveInfo();
            delivered += n;
            Fetch(n, d);
        } while (card.PendingPackets() != 0 || Lib.StagingLength != 0);
    }
    return delivered;
}

// A fresh library with the sixteen items registered, the card attached.
inline void StartWithCard(sim::VirtualCard& card)
{
    ResetLibraryState();
    RegisterSixteen();
    SetPortHandler(&card);
    Lib.Settings.port = card.Config().base;
}

} // namespace bench

#endif
