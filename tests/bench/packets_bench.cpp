// Cost of the packet path per staged packet: extraction (decoding, repair,
// repeat suppression, the registration search) and selection, over a
// realistic stream: 16 registered items, every packet sent three times, a
// bit-error rate of 1e-4. Also the whole ReceiveInfo with the drain through
// the virtual card.
//
// `packets_bench --staged=N` runs N staged packets once, without the
// benchmark loop, for counting instructions under callgrind.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/host/port_io_host.h"
#include "receiver/delivery/delivery.h"
#include "receiver/frame/state.h"
#include "sim/broadcast/encoder.h"
#include "sim/broadcast/transmitter.h"
#include "sim/virtual_card.h"

namespace {

constexpr int kBatch = 120; // staged packets per ReceiveInfo call

void RegisterSixteen()
{
    for (int i = 0; i < 8; ++i)
        RegisterInfo(0x20 + i, 2); // quotation groups, their class-3 sub-items
    for (int i = 0; i < 8; ++i)
        RegisterInfo(0x600 + i, 3);
}

// What the card delivers: each record three times, with bit errors.
std::vector<sim::Packet> Broadcast(size_t records, uint32_t seed)
{
    std::mt19937 rng(seed);
    sim::TransmitterOptions options;
    options.repeats = 3;
    options.bitErrorRate = 1e-4;
    options.seed = seed;
    sim::Transmitter tx(options);
    std::vector<sim::Packet> out;
    for (size_t k = 0; k < records; ++k) {
        sim::RecordSpec s;
        const unsigned kind = rng() % 10;
        if (kind < 5) { // a sub-item of a registered group: a quotation
            s.infoClass = 3;
            s.number = (0x20u + rng() % 8) * 16 + 1 + rng() % 15;
        } else if (kind < 7) { // a registered class-3 item
            s.infoClass = 3;
            s.number = 0x600u + rng() % 8;
        } else if (kind < 9) { // minute data and messages, classes 4 and 5
            s.infoClass = uint8_t(4 + rng() % 2);
            s.number = rng() & ((1u << (4 * s.infoClass)) - 1);
        } else { // someone else's items
            s.infoClass = 2;
            s.number = 0x80 + rng() % 0x80;
        }
        s.segment = uint8_t(rng() % 4);
        s.explicitLength = uint8_t(16 + rng() % 12);
        s.payload.resize(*s.explicitLength);
        for (auto& b : s.payload)
            b = uint8_t(rng());
        tx.TransmitInto(sim::EncodeRecord(s), out);
    }
    return out;
}

// The drain's filters, so that the benchmark stages what a drain stages.
std::vector<sim::Packet> Staged(const std::vector<sim::Packet>& received)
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

// Runs the staged packets through SelectRecords in batches; returns the
// records delivered.
long RunStaged(const std::vector<sim::Packet>& staged)
{
    long delivered = 0;
    for (size_t at = 0; at < staged.size(); at += kBatch) {
        const size_t n = std::min(staged.size() - at, size_t(kBatch));
        std::memcpy(Lib.StagingBuffer + Lib.StagingLength, staged[at].data(), n * 41);
        Lib.StagingLength += int32_t(n * 41);
        do {
            SelectRecords();
            delivered += Lib.DeliveredCount;
        } while (Lib.StagingLength != 0);
    }
    return delivered;
}

void BM_ExtractAndSelect(benchmark::State& state)
{
    const std::vector<sim::Packet> staged = Staged(Broadcast(6000, 11));
    ResetLibraryState();
    RegisterSixteen();
    long delivered = 0;
    for (auto _ : state)
        delivered += RunStaged(staged);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(staged.size()));
    state.counters["delivered/packet"] = double(delivered) / double(state.iterations() * staged.size());
}
BENCHMARK(BM_ExtractAndSelect)->Unit(benchmark::kMicrosecond);

void BM_ReceiveInfoWithDrain(benchmark::State& state)
{
    const std::vector<sim::Packet> received = Broadcast(40, 12);
    ResetLibraryState();
    RegisterSixteen();
    sim::VirtualCard card;
    card.SetLogging(false);
    SetPortHandler(&card);
    Lib.Settings.port = card.Config().base;
    for (auto _ : state) {
        for (const sim::Packet& p : received)
            card.QueuePacket(p);
        benchmark::DoNotOptimize(ReceiveInfo());
    }
    SetPortHandler(nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(received.size()));
}
BENCHMARK(BM_ReceiveInfoWithDrain)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strncmp(argv[1], "--staged=", 9) == 0) {
        const size_t want = std::stoul(argv[1] + 9);
        std::vector<sim::Packet> staged = Staged(Broadcast(want, 11));
        staged.resize(std::min(staged.size(), want));
        ResetLibraryState();
        RegisterSixteen();
        const long delivered = RunStaged(staged);
        int32_t packets = 0, decoded = 0;
        TestResult(&packets, &decoded);
        std::printf("staged %zu examined %d decoded %d delivered %ld\n", staged.size(), packets, decoded, delivered);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
