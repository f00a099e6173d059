// The packet path hands out the same bytes and leaves the same state as the
// release that first measured it: the digests of the three bench streams
// (tests/bench/bench_stream.h), through SelectRecords alone and through the
// virtual card with the whole ReceiveInfo, against the values pinned below.
// They were computed from the code as it was before the packet path was
// reworked for speed; any change to what the path delivers, counts or keeps
// changes them. Runs on the host build and on the 32-bit build compiled as
// the shipped code is (preset shipped), there on both the
// assembly and the portable C++.
//
//   packets_digest [--print]   --print: the digests only, no comparison
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/bench/bench_run.h"

namespace {

constexpr size_t kRecords = 20000; // scripts/bench-packets.sh's default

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

uint64_t StagedDigest(const bench::StreamKind& kind)
{
    const std::vector<sim::Packet> staged = bench::Staged(bench::Broadcast(kRecords, 11, kind));
    ResetLibraryState();
    bench::RegisterSixteen();
    bench::Digest d;
    bench::RunStaged(staged, &d);
    bench::DigestState(d);
    return d.value;
}

uint64_t CardDigest(const bench::StreamKind& kind)
{
    const std::vector<sim::Packet> received = bench::Broadcast(kRecords, 12, kind);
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
        for (const Pinned& p : kPinned) {
            if (std::strcmp(p.stream, kind.name) != 0)
                continue;
            const bool ok = staged == p.staged && card == p.card;
            std::printf("%s %s stream: staged %016llx card %016llx\n", ok ? "ok  " : "FAIL", kind.name,
                        (unsigned long long)staged, (unsigned long long)card);
            if (!ok) {
                std::printf("     pinned:          staged %016llx card %016llx\n", (unsigned long long)p.staged,
                            (unsigned long long)p.card);
                ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
