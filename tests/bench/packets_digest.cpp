// The packet path hands out the same bytes and leaves the same state as the
// release that first measured it: the digests of the three bench streams
// (tests/bench/bench_stream.h), through SelectRecords alone and through the
// virtual card with the whole ReceiveInfo, against the values pinned in
// tests/bench/digest.h. Runs on the host build and on the 32-bit build
// compiled as the shipped code is (preset shipped), there on both the
// assembly and the portable C++.
//
//   packets_digest [--print]   --print: the digests only, no comparison
#include <cstdio>
#include <cstring>
#include <vector>

#include "receiver/dll/library_state.h"
#include "tests/bench/bench_run.h"

namespace {

using bench::kPinned;
using bench::Pinned;

uint64_t StagedDigest(const bench::StreamKind& kind)
{
    const std::vector<sim::Packet> staged =
        bench::Staged(bench::Broadcast(bench::kDigestRecords, bench::kStagedSeed, kind));
    ResetLibraryState();
    bench::RegisterSixteen();
    bench::Digest d;
    bench::RunStaged(staged, &d);
    bench::DigestState(d);
    return d.value;
}

uint64_t CardDigest(const bench::StreamKind& kind)
{
    const std::vector<sim::Packet> received = bench::Broadcast(bench::kDigestRecords, bench::kCardSeed, kind);
    sim::VirtualCard card;
    card.SetLogging(false);
    bench::StartWithCard(card);
    bench::Digest d;
    bench::RunThroughCard(received, card, &d);
    SetPortHandler(nullptr);
    bench::DigestState(d);
    return d.value;
}

} // namespace

int main(int argc, char** argv)
{
    const bool print = argc > 1 && std::strcmp(argv[1], "--print") == 0;
    int failures = 0;
    for (const bench::StreamKind& kind : bench::kStreams) {
        const uint64_t staged = StagedDigest(kind);
        const uint64_t card = CardDigest(kind);
        if (print) {
            std::printf("    {\"%s\", 0x%016llxull, 0x%016llxull},\n", kind.name, (unsigned long long)staged,
                        (unsigned long long)card);
            continue;
        }
        int matched = 0;
        for (const Pinned& p : kPinned) {
            if (std::strcmp(p.stream, kind.name) != 0)
                continue;
            ++matched;
            const bool ok = staged == p.staged && card == p.card;
            std::printf("%s %s stream: staged %016llx card %016llx\n", ok ? "ok  " : "FAIL", kind.name,
                        (unsigned long long)staged, (unsigned long long)card);
            if (!ok) {
                std::printf("     pinned:          staged %016llx card %016llx\n", (unsigned long long)p.staged,
                            (unsigned long long)p.card);
                ++failures;
            }
        }
        if (matched != 1) {
            std::printf("FAIL %s stream: %d pinned digests (tests/bench/digest.h), expected one\n", kind.name, matched);
            ++failures;
        }
    }
    // And every pinned row names a stream that is run.
    for (const Pinned& p : kPinned) {
        if (print)
            break;
        bool run = false;
        for (const bench::StreamKind& kind : bench::kStreams)
            run = run || std::strcmp(p.stream, kind.name) == 0;
        if (!run) {
            std::printf("FAIL pinned digest for \"%s\" matches no stream\n", p.stream);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
