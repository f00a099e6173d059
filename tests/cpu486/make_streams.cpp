// Writes the bench streams for the 486-model run (packet_path.cpp), which
// cannot make them itself (the generator is ordinary C++ on the C++
// library). Into DIR:
//   NAME.staged the packets as the drain stages them (the staged run's seed)
//   NAME.card   the packets as the card receives them (the card run's seed)
//               for each stream NAME of the pinned digests, 41 bytes per packet;
//   items       the items the receiver registers, 5 bytes each: the number
//               (4 bytes, little-endian) and the class. Written last: the
//               build's mark that the streams are complete.
//
//   make_streams DIR
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/bench/bench_run.h"

namespace {

bool Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "%s: write failed\n", path.c_str());
        return false;
    }
    return true;
}

std::vector<uint8_t> Bytes(const std::vector<sim::Packet>& packets)
{
    std::vector<uint8_t> bytes;
    for (const sim::Packet& p : packets)
        bytes.insert(bytes.end(), p.begin(), p.end());
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_streams DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const bench::Pinned& pinned : bench::kPinned) {
        const bench::StreamKind* kind = nullptr;
        for (const bench::StreamKind& k : bench::kStreams)
            if (std::strcmp(k.name, pinned.stream) == 0)
                kind = &k;
        if (!kind) {
            std::fprintf(stderr, "make_streams: no stream named %s\n", pinned.stream);
            return 1;
        }
        const auto staged = bench::Staged(bench::Broadcast(bench::kDigestRecords, bench::kStagedSeed, *kind));
        const auto received = bench::Broadcast(bench::kDigestRecords, bench::kCardSeed, *kind);
        if (!Write(dir + "/" + pinned.stream + ".staged", Bytes(staged)) ||
            !Write(dir + "/" + pinned.stream + ".card", Bytes(received)))
            return 1;
    }
    std::vector<uint8_t> items;
    for (const bench::Registration& r : bench::SixteenItems()) {
        for (int shift = 0; shift < 32; shift += 8)
            items.push_back(uint8_t(r.number >> shift));
        items.push_back(r.infoClass);
    }
    if (!Write(dir + "/items", items))
        return 1;
    return 0;
}
