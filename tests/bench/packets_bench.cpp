// Cost of the packet path: extraction (decoding, repair, repeat suppression,
// the registration search) and selection per staged packet, and the whole
// ReceiveInfo with the drain through the virtual card, over the streams of
// tests/bench/bench_stream.h (16 registered items). The counting passes run
// under callgrind (scripts/bench-packets.sh), on the host build and on the
// 32-bit build compiled as the shipped code is; the host build also has the
// Google Benchmark timings.
#if !defined(VXL_BENCH_NO_TIMINGS)
#include <benchmark/benchmark.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "receiver/dll/library_state.h"
#include "receiver/registry/registry.h"
#include "tests/bench/bench_run.h"

namespace {

void PrintCounters(const char* what, size_t count, long delivered)
{
    int32_t packets = 0, decoded = 0;
    TestResult(&packets, &decoded);
    std::printf("%s %zu examined %d decoded %d delivered %ld\n", what, count, packets, decoded, delivered);
}

// "1.6" as 16 packets over 10 calls; false on anything but a positive
// number with up to two decimals.
bool ParsePerCall(const char* text, bench::CallPattern* pattern)
{
    int whole = 0, hundredths = 0, digits = 0;
    const char* c = text;
    for (; *c >= '0' && *c <= '9'; ++c, ++digits)
        whole = whole * 10 + (*c - '0');
    int scale = 100;
    if (*c == '.')
        for (++c; *c >= '0' && *c <= '9' && scale > 1; ++c, ++digits)
            hundredths += (*c - '0') * (scale /= 10);
    if (*c != 0 || digits == 0 || digits > 7 || whole * 100 + hundredths == 0)
        return false;
    *pattern = {whole * 100 + hundredths, 100};
    return true;
}

#if !defined(VXL_BENCH_NO_TIMINGS)
void BM_ExtractAndSelect(benchmark::State& state)
{
    const std::vector<sim::Packet> staged = bench::Staged(bench::Broadcast(6000, 11, bench::kThreeCopies));
    ResetLibraryState();
    bench::RegisterSixteen();
    long delivered = 0;
    for (auto _ : state)
        delivered += bench::RunStaged(staged);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(staged.size()));
    state.counters["delivered/packet"] = double(delivered) / double(state.iterations() * staged.size());
}
BENCHMARK(BM_ExtractAndSelect)->Unit(benchmark::kMicrosecond);

void BM_ReceiveInfoWithDrain(benchmark::State& state)
{
    const std::vector<sim::Packet> received = bench::Broadcast(40, 12, bench::kThreeCopies);
    sim::VirtualCard card;
    card.SetLogging(false);
    bench::StartWithCard(card);
    for (auto _ : state) {
        for (const sim::Packet& p : received)
            card.QueuePacket(p);
        benchmark::DoNotOptimize(ReceiveInfo());
    }
    SetPortHandler(nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(received.size()));
}
BENCHMARK(BM_ReceiveInfoWithDrain)->Unit(benchmark::kMicrosecond);
#endif

} // namespace

// Without arguments: the Google Benchmark timings (host build). For
// counting instructions under callgrind, one pass without the benchmark loop:
//   --records=N  the staged packets of N records through SelectRecords
//   --card=N     the received packets of N records through the virtual card,
//                ReceiveInfo and DataAcquisition
//   --accesses=N the same with the card's port log, to count the port
//                accesses per packet read
//   --per-call=P with --card: P packets queued per ReceiveInfo call (up to
//                two decimals, spread evenly; default 120); --per-call=default
//                as the default broadcast gives them on its notifications
// and the stream: --stream=clean|three-copy|byte-error (--clean for clean);
// three-copy when not given. With --card or --accesses,
// --registration=NAME registers one family of bench::kRegistrations instead
// of the sixteen items, and the records are that registration stream's;
// --registrations-only makes the registrations and nothing else (to count
// RegisterInfo alone), --registrations-twice the same twice over (the
// second round adds nothing). The staged and card passes print the digest of
// the records handed out and the state left, and the records delivered that
// the stream never sent ("wrong").
int main(int argc, char** argv)
{
    bench::StreamKind stream = bench::kThreeCopies;
    size_t records = 0, card = 0, accesses = 0;
    bench::CallPattern pattern = bench::kBatches;
    const bench::RegistrationKind* registration = nullptr;
    int registrationRounds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--records=", 10) == 0)
            records = std::stoul(argv[i] + 10);
        else if (std::strncmp(argv[i], "--card=", 7) == 0)
            card = std::stoul(argv[i] + 7);
        else if (std::strncmp(argv[i], "--accesses=", 11) == 0)
            accesses = std::stoul(argv[i] + 11);
        else if (std::strcmp(argv[i], "--per-call=default") == 0)
            pattern = bench::kDefaultBroadcastCalls;
        else if (std::strncmp(argv[i], "--per-call=", 11) == 0) {
            if (!ParsePerCall(argv[i] + 11, &pattern)) {
                std::fprintf(stderr, "bad packets per call %s\n", argv[i] + 11);
                return 2;
            }
        } else if (std::strncmp(argv[i], "--registration=", 15) == 0) {
            for (const bench::RegistrationKind& k : bench::kRegistrations)
                if (std::strcmp(argv[i] + 15, k.name) == 0)
                    registration = &k;
            if (!registration) {
                std::fprintf(stderr, "unknown registration %s\n", argv[i] + 15);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--registrations-only") == 0)
            registrationRounds = 1;
        else if (std::strcmp(argv[i], "--registrations-twice") == 0)
            registrationRounds = 2;
        else if (std::strcmp(argv[i], "--clean") == 0)
            stream = bench::kClean;
        else if (std::strncmp(argv[i], "--stream=", 9) == 0) {
            bool known = false;
            for (const bench::StreamKind& k : bench::kStreams)
                if (std::strcmp(argv[i] + 9, k.name) == 0) {
                    stream = k;
                    known = true;
                }
            if (!known) {
                std::fprintf(stderr, "unknown stream %s\n", argv[i] + 9);
                return 2;
            }
        }
    }
    if (records) {
        const std::vector<sim::Packet> received = bench::Broadcast(records, bench::kStagedSeed, stream);
        const std::vector<sim::Packet> packets = bench::Staged(received);
        const bench::SentRecords sent(records, bench::kStagedSeed);
        ResetLibraryState();
        bench::RegisterSixteen();
        bench::Digest digest;
        bench::Tally tally{&sent};
        std::printf("read %zu\n", received.size());
        PrintCounters("staged", packets.size(), bench::RunStaged(packets, &digest, &tally));
        std::printf("delivered %ld wrong %ld\n", tally.delivered, tally.wrong);
        bench::DigestState(digest);
        std::printf("digest of records and state %016llx\n", (unsigned long long)digest.value);
        return 0;
    }
    if (registrationRounds) {
        const std::vector<bench::Registration> items = registration ? registration->items() : bench::SixteenItems();
        ResetLibraryState();
        for (int round = 0; round < registrationRounds; ++round)
            bench::Register(items);
        std::printf("registrations %zu filter %d items %d\n", items.size() * size_t(registrationRounds),
                    RegistryRoom.FilterCount, RegistryRoom.ItemCount);
        return 0;
    }
    if (card || accesses) {
        const size_t count = card ? card : accesses;
        const std::vector<bench::Registration> items = registration ? registration->items() : bench::SixteenItems();
        const std::vector<sim::RecordSpec> recordsSent =
            registration ? bench::RegistrationRecords(count, bench::kCardSeed, items)
                         : bench::Records(count, bench::kCardSeed);
        const std::vector<sim::Packet> received = bench::Broadcast(recordsSent, bench::kCardSeed, stream);
        const bench::SentRecords sent(recordsSent);
        sim::VirtualCard virtualCard;
        virtualCard.SetLogging(accesses != 0);
        bench::StartWithCard(virtualCard, items);
        bench::Digest digest;
        bench::Tally tally{&sent};
        long calls = 0;
        const long delivered = bench::RunThroughCard(received, virtualCard, &digest, &tally, pattern, &calls);
        SetPortHandler(nullptr);
        std::printf("read %zu\n", virtualCard.PacketsRead());
        std::printf("calls %ld per call %.2f\n", calls, double(virtualCard.PacketsRead()) / double(calls));
        std::printf("delivered %ld wrong %ld\n", tally.delivered, tally.wrong);
        std::printf("staged %zu\n", bench::Staged(received).size());
        if (accesses)
            std::printf("port accesses %zu per packet read: %.1f\n", virtualCard.Log().size(),
                        double(virtualCard.Log().size()) / double(virtualCard.PacketsRead()));
        PrintCounters("received", received.size(), delivered);
        bench::DigestState(digest);
        std::printf("digest of records and state %016llx\n", (unsigned long long)digest.value);
        return 0;
    }
#if !defined(VXL_BENCH_NO_TIMINGS)
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
#else
    std::fprintf(stderr, "usage: packets_bench --records=N | --card=N | --accesses=N [--stream=NAME] [--per-call=P]"
                         " [--registration=NAME]\n"
                         "       packets_bench --registrations-only | --registrations-twice [--registration=NAME]\n");
    return 2;
#endif
}
