// The peer for the packet benchmark: libzvbi's demultiplexer of teletext
// independent data lines, format A (EN 300 708 section 6.5), fed the
// receiver's bench stream (tests/bench/bench_stream.h) in its own packet
// format: the same records, copies and damage, packet for packet, counted
// under callgrind around vbi_idl_demux_feed.
//
// A format-A packet (42 bytes, after the framing code): magazine-row
// address (two Hamming bytes: data channel, designation 15), format type
// FT (Hamming), interpretation and address length IAL (Hamming, low three
// bits the number of address nibbles), the address nibbles (Hamming, least
// significant first), then as FT says the repeat indicator RI (outside the
// check), the continuity indicator CI and the data length DL, the data, and
// a 16-bit CRC (x^16 + x^9 + x^7 + x^4 + 1, taken least significant bit
// first) over everything after the address and RI, low byte first.
//
// Each record keeps its class as the number of address nibbles, its payload
// and its segment byte as CI; every packet carries the one address the
// demultiplexer is set to, so every packet takes the whole path: Hamming
// header, address compare, CRC, continuity check, data copy, callback. The
// three copies are marked as repeats in RI, format A's own way, so the
// demultiplexer drops the later copies after their CRC.
//
//   zvbi_bench --packets=N [--stream=clean|three-copy|byte-error] [--clean]
//              [--seed=S] [--wrong]
//
// N records (each as many packets as the stream has copies), from seed S
// (11 when not given; the receiver's card runs use 12); --wrong also counts
// the records delivered whose data the stream never sent (outside the
// count: a run of its own).
#include <libzvbi.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/bench/bench_stream.h"

namespace {

using IdlPacket = std::array<uint8_t, 42>;

constexpr unsigned kChannel = 1;
constexpr unsigned kAddress = 0x21; // nibbles 1, 2, then zeros: fits every class from 2 on
constexpr uint8_t kDesignation = 15;
constexpr uint8_t kHaveRi = 1 << 1;
constexpr uint8_t kHaveCi = 1 << 2;
constexpr uint8_t kHaveDl = 1 << 3;
constexpr uint8_t kRepeats = 0x80; // RI: the packet is sent more than once
constexpr uint8_t kFiller = 0x20;

// The format-A check value: reflected, generator 0x8940 (0x0291 reversed).
uint16_t IdlCrc(const uint8_t* bytes, size_t count)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0x8940) : uint16_t(crc >> 1);
    }
    return crc;
}

IdlPacket Encode(const sim::RecordSpec& s, unsigned continuity, int copy, bool markRepeats)
{
    IdlPacket p;
    p.fill(kFiller);
    const uint8_t ft = uint8_t(kHaveCi | kHaveDl | (markRepeats ? kHaveRi : 0));
    p[0] = sim::HammingEncode(kChannel);
    p[1] = sim::HammingEncode(kDesignation);
    p[2] = sim::HammingEncode(ft);
    p[3] = sim::HammingEncode(s.infoClass);
    size_t pos = 4;
    for (int i = 0; i < s.infoClass; ++i)
        p[pos++] = sim::HammingEncode(uint8_t((kAddress >> (4 * i)) & 15));
    if (markRepeats)
        p[pos++] = uint8_t(kRepeats | copy);
    const size_t checked = pos;
    p[pos++] = uint8_t(continuity);
    p[pos++] = uint8_t(s.payload.size());
    std::memcpy(&p[pos], s.payload.data(), s.payload.size());
    const uint16_t crc = IdlCrc(&p[checked], 40 - checked);
    p[40] = uint8_t(crc);
    p[41] = uint8_t(crc >> 8);
    return p;
}

// The receiver's packets of the stream (bench::Broadcast, the same seed),
// each carried as a format-A packet of the same record with the same damage:
// the bits the transmission flipped and the bytes it damaged in byte k of
// the receiver's packet are flipped in byte k of this one (its header has
// one byte more than the receiver's, so its last data byte stays intact and
// the receiver's check value bytes land on its check value bytes).
std::vector<IdlPacket> Stream(size_t records, uint32_t seed, bench::StreamKind kind)
{
    const std::vector<sim::RecordSpec> broadcast = bench::Records(records, seed);
    const std::vector<sim::Packet> received = bench::Broadcast(records, seed, kind);
    std::vector<IdlPacket> out;
    out.reserve(received.size());
    for (size_t k = 0; k < received.size(); ++k) {
        const size_t record = k / size_t(kind.copies);
        const int copy = int(k % size_t(kind.copies));
        const sim::Packet sent = sim::EncodeRecord(broadcast[record]);
        IdlPacket p = Encode(broadcast[record], unsigned(record), copy, kind.copies > 1);
        for (size_t i = 0; i < sent.size(); ++i)
            p[i < 39 ? i : i + 1] ^= uint8_t(received[k][i] ^ sent[i]);
        out.push_back(p);
    }
    return out;
}

long delivered = 0;
long wrong = 0;

// The counted callback: a counter, as an application's would be at least.
vbi_bool Deliver(vbi_idl_demux*, const uint8_t*, unsigned int, unsigned int, void*)
{
    ++delivered;
    return TRUE;
}

// With --wrong: also checks the data against the records sent.
vbi_bool DeliverChecked(vbi_idl_demux*, const uint8_t* data, unsigned int size, unsigned int, void* sent)
{
    ++delivered;
    if (!static_cast<const bench::SentRecords*>(sent)->SentPayload(data, size))
        ++wrong;
    return TRUE;
}

} // namespace

int main(int argc, char** argv)
{
    size_t records = 0;
    uint32_t seed = 11;
    bool checkWrong = false;
    bench::StreamKind stream = bench::kThreeCopies;
    bool known = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--packets=", 10) == 0)
            records = std::stoul(argv[i] + 10);
        else if (std::strncmp(argv[i], "--seed=", 7) == 0)
            seed = uint32_t(std::stoul(argv[i] + 7));
        else if (std::strcmp(argv[i], "--wrong") == 0)
            checkWrong = true;
        else if (std::strcmp(argv[i], "--clean") == 0)
            stream = bench::kClean;
        else if (std::strncmp(argv[i], "--stream=", 9) == 0) {
            known = false;
            for (const bench::StreamKind& k : bench::kStreams)
                if (std::strcmp(argv[i] + 9, k.name) == 0) {
                    stream = k;
                    known = true;
                }
        }
    }
    if (!records || !known) {
        std::fprintf(stderr, "usage: zvbi_bench --packets=N [--stream=clean|three-copy|byte-error] [--clean] [--seed=S] [--wrong]\n");
        return 2;
    }
    const std::vector<IdlPacket> packets = Stream(records, seed, stream);
    bench::SentRecords sentRecords(records, seed);
    vbi_idl_demux* dx = checkWrong ? vbi_idl_a_demux_new(kChannel, kAddress, DeliverChecked, &sentRecords)
                                   : vbi_idl_a_demux_new(kChannel, kAddress, Deliver, nullptr);
    if (!dx)
        return 1;
    long rejected = 0;
    for (const IdlPacket& p : packets)
        rejected += !vbi_idl_demux_feed(dx, p.data());
    vbi_idl_demux_delete(dx);
    std::printf("fed %zu records %zu delivered %ld rejected %ld\n", packets.size(), records, delivered, rejected);
    if (checkWrong)
        std::printf("delivered %ld wrong %ld\n", delivered, wrong);
    return 0;
}
