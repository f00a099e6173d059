// The broadcast both packet benchmarks run on: the records a station sends
// for 16 registered items (8 quotation groups of class 2 with their class-3
// sub-items, 8 class-3 items), minute data and messages of classes 4 and 5
// and some other receiver's class-2 items; segment byte and explicit length
// on every record, payloads of 16 to 27 bytes.
#ifndef VXL_TESTS_BENCH_BENCH_STREAM_H
#define VXL_TESTS_BENCH_BENCH_STREAM_H

#include <random>
#include <set>
#include <string>
#include <vector>

#include "sim/broadcast/encoder.h"
#include "sim/broadcast/transmitter.h"

namespace bench {

// The items a receiver of this stream registers.
struct Registration {
    uint32_t number;
    uint8_t infoClass;
};

inline std::vector<Registration> SixteenItems()
{
    std::vector<Registration> items;
    for (uint32_t i = 0; i < 8; ++i)
        items.push_back({0x20 + i, 2}); // quotation groups, their class-3 sub-items
    for (uint32_t i = 0; i < 8; ++i)
        items.push_back({0x600 + i, 3});
    return items;
}

inline std::vector<sim::RecordSpec> Records(size_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<sim::RecordSpec> records;
    for (size_t k = 0; k < count; ++k) {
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
        records.push_back(s);
    }
    return records;
}

// The registration streams: one family of items registered, the rest as
// the stream above (half the records quotations of the items' sub-items, a
// fifth the items' own records, a fifth classes 4 and 5, a tenth class-2
// items of other receivers, none of them registered). They differ in the
// registration tables: consecutive numbers, items 4, 8 or 16 apart, and the
// sixteen items of class 1 whose pairs fill FilterTable's 256 entries with
// every class-2 number but the multiples of 16. The strided families start
// at 0x20, as the consecutive one does, so that every sub-item is numbered
// 512 or more and delivered: a sub-item below 512 is stored and left out by
// selection, which costs the pass its compaction, not the index a probe.
// (The class-1 family's sub-items are all left out that way.)
inline std::vector<Registration> Family(uint32_t first, uint32_t step, int count, uint8_t infoClass)
{
    std::vector<Registration> items;
    for (int k = 0; k < count; ++k)
        items.push_back({first + uint32_t(k) * step, infoClass});
    return items;
}
struct RegistrationKind {
    const char* name;
    std::vector<Registration> (*items)();
};
constexpr RegistrationKind kRegistrations[] = {
    {"consecutive", [] { return Family(0x20, 1, 16, 2); }},     // 0x20 to 0x2F
    {"four-apart", [] { return Family(0x20, 4, 16, 2); }},      // 0x20, 0x24 ... 0x5C
    {"eight-apart", [] { return Family(0x20, 8, 16, 2); }},     // 0x20, 0x28 ... 0x98
    {"sixteen-apart", [] { return Family(0x20, 16, 14, 2); }},  // 0x20, 0x30 ... 0xF0
    {"full", [] { return Family(0, 1, 16, 1); }},               // 0 to F of class 1
};

inline std::vector<sim::RecordSpec> RegistrationRecords(size_t count, uint32_t seed,
                                                        const std::vector<Registration>& items)
{
    std::set<std::pair<uint32_t, uint8_t>> registered; // what RegisterInfo enters
    for (const Registration& r : items) {
        registered.insert({r.number, r.infoClass});
        for (uint32_t i = 1; i <= 15; ++i)
            registered.insert({r.number * 16 + i, uint8_t(r.infoClass + 1)});
    }
    std::mt19937 rng(seed);
    std::vector<sim::RecordSpec> records;
    for (size_t k = 0; k < count; ++k) {
        sim::RecordSpec s;
        const unsigned kind = rng() % 10;
        const Registration& item = items[rng() % items.size()];
        if (kind < 5) { // a sub-item of a registered item
            s.infoClass = uint8_t(item.infoClass + 1);
            s.number = item.number * 16 + 1 + rng() % 15;
        } else if (kind < 7) { // a registered item
            s.infoClass = item.infoClass;
            s.number = item.number;
        } else if (kind < 9) {
            s.infoClass = uint8_t(4 + rng() % 2);
            s.number = rng() & ((1u << (4 * s.infoClass)) - 1);
        } else { // someone else's items
            s.infoClass = 2;
            do
                s.number = rng() % 0x100;
            while (registered.count({s.number, s.infoClass}));
        }
        s.segment = uint8_t(rng() % 4);
        s.explicitLength = uint8_t(16 + rng() % 12);
        s.payload.resize(*s.explicitLength);
        for (auto& b : s.payload)
            b = uint8_t(rng());
        records.push_back(s);
    }
    return records;
}

// The three streams: clean (each record once, no bit errors), the bench
// stream (each record three times, bit-error rate 1e-4) and the byte-error
// stream (three copies, 5 % of all bytes damaged, marker and check value
// included: most packets need the repair).
struct StreamKind {
    const char* name;
    int copies;
    double bitErrorRate;
    double byteErrorRate;
};
constexpr StreamKind kClean = {"clean", 1, 0.0, 0.0};
constexpr StreamKind kThreeCopies = {"three-copy", 3, 1e-4, 0.0};
constexpr StreamKind kByteErrors = {"byte-error", 3, 0.0, 0.05};
constexpr StreamKind kStreams[] = {kClean, kThreeCopies, kByteErrors};

// Damages each byte of the packets with the stream's byte-error rate: an
// XOR with a mask of 1 to 255, from a generator of its own, so that both
// benchmarks damage their packets alike.
template <typename Packets>
void DamageBytes(Packets& packets, double rate, uint32_t seed)
{
    if (rate <= 0)
        return;
    std::mt19937 rng(seed ^ 0x5EEDB17Eu);
    std::bernoulli_distribution damaged(rate);
    for (auto& p : packets)
        for (auto& b : p)
            if (damaged(rng))
                b ^= uint8_t(1 + rng() % 255);
}

// What the card delivers: each record in as many copies, with bit errors
// and damaged bytes. Both benchmarks take their packets from here: the peer
// carries the same records with the same damage in its own packet format.
inline std::vector<sim::Packet> Broadcast(const std::vector<sim::RecordSpec>& records, uint32_t seed,
                                          StreamKind kind)
{
    sim::TransmitterOptions options;
    options.repeats = kind.copies;
    options.bitErrorRate = kind.bitErrorRate;
    options.seed = seed;
    sim::Transmitter tx(options);
    std::vector<sim::Packet> out;
    for (const sim::RecordSpec& s : records)
        tx.TransmitInto(sim::EncodeRecord(s), out);
    DamageBytes(out, kind.byteErrorRate, seed);
    return out;
}
inline std::vector<sim::Packet> Broadcast(size_t records, uint32_t seed, StreamKind kind)
{
    return Broadcast(Records(records, seed), seed, kind);
}

// The records a stream sent, to tell a record delivered right from one the
// station never sent (a damaged byte outside the check value, a repair
// that voted wrong): each as the key of its fields.
class SentRecords {
public:
    SentRecords(size_t records, uint32_t seed) : SentRecords(Records(records, seed)) {}
    explicit SentRecords(const std::vector<sim::RecordSpec>& records)
    {
        for (const sim::RecordSpec& s : records) {
            full_.insert(Key(s.infoClass, s.number, s.segment ? *s.segment : -1,
                             s.explicitLength ? *s.explicitLength : -1, s.payload.data(), s.payload.size()));
            payloads_.insert(std::string(s.payload.begin(), s.payload.end()));
        }
    }
    // Item, segment, length and payload as one of the records sent.
    bool Sent(uint8_t infoClass, uint32_t number, int segment, int length, const uint8_t* payload, size_t n) const
    {
        return full_.count(Key(infoClass, number, segment, length, payload, n)) != 0;
    }
    // A payload as one of the records sent (a peer that hands out the data alone).
    bool SentPayload(const uint8_t* payload, size_t n) const
    {
        return payloads_.count(std::string(reinterpret_cast<const char*>(payload), n)) != 0;
    }

private:
    static std::string Key(uint8_t infoClass, uint32_t number, int segment, int length, const uint8_t* payload,
                           size_t n)
    {
        std::string k;
        k += char(infoClass);
        for (int i = 0; i < 4; ++i)
            k += char(number >> (8 * i));
        k += char(segment & 0xFF);
        k += char(segment < 0);
        k += char(length & 0xFF);
        k += char(length < 0);
        k.append(reinterpret_cast<const char*>(payload), n);
        return k;
    }
    std::set<std::string> full_;
    std::set<std::string> payloads_;
};

} // namespace bench

#endif
