// Cost of the packet path per staged packet: extraction (decoding, repair,
// repeat suppression, the registration search) and selection, over a
// realistic stream: 16 registered items, every packet sent three times, a
// bit-error rate of 1e-4. Also the whole ReceiveInfo with the drain through
// the virtual card. The stream is tests/bench/bench_stream.h.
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
#include "tests/bench/bench_stream.h"

namespace {

constexpr int kBatch = 120; // staged packets per ReceiveInfo call

void RegisterSixteen()
{
    for (const bench::Registration& r : bench::SixteenItems())
        RegisterInfo(int32_t(r.number), r.infoClass);
}

// What the card delivers: each record in as many copies, with bit errors.
std::vector<sim::Packet> Broadcast(size_t records, uint32_t seed, bench::StreamKind kind = bench::kThreeCopies)
{
    sim::TransmitterOptions options;
    options.repeats = kind.copies;
    options.bitErrorRate = kind.bitErrorRate;
    options.seed = seed;
    sim::Transmitter tx(options);
    std::vector<sim::Packet> out;
    for (const sim::RecordSpec& s : bench::Records(records, seed))
        tx.TransmitInto(sim::EncodeRecord(s), out);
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

// FNV-1a over every record handed out, in order, and the state extraction
// leaves: two runs that deliver the same bytes print the same digest.
uint64_t digest = 14695981039346656037ull;

void Digest(const void* bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        digest = (digest ^ static_cast<const uint8_t*>(bytes)[i]) * 1099511628211ull;
}

void DigestDelivered(int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        InfoRecord r;
        DataAcquisition(i, &r);
        Digest(&r, sizeof r);
    }
}

void DigestState()
{
    Digest(Lib.LastPacket, sizeof Lib.LastPacket);
    Digest(&Lib.LastRecord, sizeof Lib.LastRecord);
    Digest(Lib.PacketHistory, sizeof Lib.PacketHistory);
    Digest(Lib.FilterTable, sizeof Lib.FilterTable);
    Digest(Lib.ItemTable, sizeof Lib.ItemTable);
    Digest(Lib.RecordTable, sizeof Lib.RecordTable);
}

// Runs the staged packets through SelectRecords in batches; returns the
// records delivered. With `digest`, every record handed out is digested
// (outside the counted SelectRecords).
long RunStaged(const std::vector<sim::Packet>& staged, bool digestRecords = false)
{
    long delivered = 0;
    for (size_t at = 0; at < staged.size(); at += kBatch) {
        const size_t n = std::min(staged.size() - at, size_t(kBatch));
        std::memcpy(Lib.StagingBuffer + Lib.StagingLength, staged[at].data(), n * 41);
        Lib.StagingLength += int32_t(n * 41);
        do {
            SelectRecords();
            delivered += Lib.DeliveredCount;
            if (digestRecords)
                DigestDelivered(Lib.DeliveredCount);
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

// The packets, in batches of kBatch, through the virtual card and the whole
// ReceiveInfo (drain and selection); returns the records delivered.
long RunThroughCard(const std::vector<sim::Packet>& received, sim::VirtualCard& card)
{
    long delivered = 0;
    for (size_t at = 0; at < received.size(); at += kBatch) {
        const size_t end = std::min(received.size(), at + kBatch);
        for (size_t i = at; i < end; ++i)
            card.QueuePacket(received[i]);
        do
            delivered += ReceiveInfo();
        while (card.PendingPackets() != 0 || Lib.StagingLength != 0);
    }
    return delivered;
}

void PrintCounters(const char* what, size_t count, long delivered)
{
    int32_t packets = 0, decoded = 0;
    TestResult(&packets, &decoded);
    std::printf("%s %zu examined %d decoded %d delivered %ld\n", what, count, packets, decoded, delivered);
}

} // namespace

// Without arguments: the Google Benchmark timings. For counting
// instructions under callgrind, one pass without the benchmark loop:
//   --records=N [--clean]  the staged packets of N records through
//                          SelectRecords (three copies and bit errors, or
//                          --clean: once, none)
//   --card=N               the received packets of N records through the
//                          virtual card and ReceiveInfo
//   --accesses=N           the same with the card's port log, to count the
//                          port accesses per packet read
int main(int argc, char** argv)
{
    bool clean = false;
    size_t records = 0, card = 0, accesses = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--records=", 10) == 0)
            records = std::stoul(argv[i] + 10);
        else if (std::strncmp(argv[i], "--card=", 7) == 0)
            card = std::stoul(argv[i] + 7);
        else if (std::strncmp(argv[i], "--accesses=", 11) == 0)
            accesses = std::stoul(argv[i] + 11);
        else if (std::strcmp(argv[i], "--clean") == 0)
            clean = true;
    }
    if (records) {
        const std::vector<sim::Packet> packets = Staged(Broadcast(records, 11, clean ? bench::kClean : bench::kThreeCopies));
        ResetLibraryState();
        RegisterSixteen();
        PrintCounters("staged", packets.size(), RunStaged(packets, true));
        DigestState();
        std::printf("digest of records and state %016llx\n", (unsigned long long)digest);
        return 0;
    }
    if (card || accesses) {
        const std::vector<sim::Packet> received = Broadcast(card ? card : accesses, 12);
        ResetLibraryState();
        RegisterSixteen();
        sim::VirtualCard virtualCard;
        virtualCard.SetLogging(accesses != 0);
        SetPortHandler(&virtualCard);
        Lib.Settings.port = virtualCard.Config().base;
        const long delivered = RunThroughCard(received, virtualCard);
        SetPortHandler(nullptr);
        std::printf("read %zu\n", virtualCard.PacketsRead());
        if (accesses)
            std::printf("port accesses per packet read: %.1f\n",
                        double(virtualCard.Log().size()) / double(virtualCard.PacketsRead()));
        PrintCounters("received", received.size(), delivered);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
