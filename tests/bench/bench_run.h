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
#include "receiver/config/config_state.h"
#include "receiver/delivery/delivery.h"
#include "receiver/dll/library_state.h"
#include "receiver/packets/packets.h"
#include "receiver/registry/registry.h"
#include "sim/broadcast/encoder.h"
#include "sim/broadcast/transmitter.h"
#include "sim/virtual_card.h"
#include "tests/bench/bench_stream.h"
#include "tests/bench/digest.h"

namespace bench {


// Packets queued per ReceiveInfo call, as a fraction: `packets` over
// `calls` calls, spread evenly (1.6 is 8 over 5: 2, 1, 2, 1, 2, ...).
struct CallPattern {
    int packets;
    int calls;
};
constexpr CallPattern kBatches = {kBatch, 1};
// The default broadcast drained on the driver's notifications (the virtual
// card at its own 300 packets/s under Wine, RcvExample interrupt-driven):
// 6,000 packets read on 3,783 notifications, 1.59 a call.
constexpr CallPattern kDefaultBroadcastCalls = {8, 5};

// Counts the records handed out and, among them, those the station never
// sent.
struct Tally {
    const SentRecords* sent = nullptr;
    long delivered = 0;
    long wrong = 0;
    void Check(const InfoRecord& r)
    {
        ++delivered;
        if (sent && !(r.Aux == -1 && r.Segmented == 0 &&
                      sent->Sent(r.Class, r.Number, r.Segment, r.ExplicitLength, r.Payload, r.PayloadLength)))
            ++wrong;
    }
};

inline void Register(const std::vector<Registration>& items)
{
    for (const Registration& r : items)
        RegisterInfo(int32_t(r.number), r.infoClass);
}
inline void RegisterSixteen() { Register(SixteenItems()); }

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
// with a digest, adds each one to it; with a tally, checks each one.
inline void Fetch(int32_t count, Digest* d, Tally* t = nullptr)
{
    for (int32_t i = 0; i < count; ++i) {
        InfoRecord r;
        DataAcquisition(i, &r);
        if (d)
            d->Add(&r, sizeof r);
        if (t)
            t->Check(r);
    }
}

// The staged packets through SelectRecords in batches; returns the records
// delivered.
inline long RunStaged(const std::vector<sim::Packet>& staged, Digest* d = nullptr, Tally* t = nullptr)
{
    long delivered = 0;
    for (size_t at = 0; at < staged.size(); at += kBatch) {
        const size_t n = std::min(staged.size() - at, size_t(kBatch));
        std::memcpy(PacketRoom.StagingBuffer + PacketRoom.StagingLength, staged[at].data(), n * kPacketSize);
        PacketRoom.StagingLength += int32_t(n * kPacketSize);
        do {
            SelectRecords();
            delivered += DeliveryRoom.DeliveredCount;
            if (d || t)
                Fetch(DeliveryRoom.DeliveredCount, d, t);
        } while (PacketRoom.StagingLength != 0);
    }
    return delivered;
}

// The packets, as many at a time as the pattern gives, through the virtual
// card and the whole ReceiveInfo (drain and selection), each record fetched
// with DataAcquisition; returns the records delivered. With `calls`, adds
// the ReceiveInfo calls made.
inline long RunThroughCard(const std::vector<sim::Packet>& received, sim::VirtualCard& card, Digest* d = nullptr,
                           Tally* t = nullptr, CallPattern pattern = kBatches, long* calls = nullptr)
{
    long delivered = 0;
    size_t at = 0;
    for (uint64_t k = 1; at < received.size(); ++k) {
        const size_t end = std::min(received.size(), size_t(k * uint64_t(pattern.packets) / uint64_t(pattern.calls)));
        for (; at < end; ++at)
            card.QueuePacket(received[at]);
        do {
            const int32_t n = ReceiveInfo();
            delivered += n;
            if (calls)
                ++*calls;
            Fetch(n, d, t);
        } while (card.PendingPackets() != 0 || PacketRoom.StagingLength != 0);
    }
    return delivered;
}

// A fresh library with the items registered (the sixteen of the bench
// stream unless given), the card attached.
inline void StartWithCard(sim::VirtualCard& card, const std::vector<Registration>& items = SixteenItems())
{
    ResetLibraryState();
    Register(items);
    SetPortHandler(&card);
    ConfigRoom.Settings.port = card.Config().base;
}

} // namespace bench

#endif
