// Packet decoding as the 32-bit x86 build has it (DecodeInto, in assembly)
// against the C++ decoding every other build uses (DecodeIntoPortable), on
// the 32-bit build compiled as the shipped code is (preset shipped, test
// packets.decode_check).
// The host suite's decoding tests check the C++ one against hand-worked
// packets; this checks that the two agree on every packet they are given:
// the same verdict and, for a packet accepted, the same 57 bytes of record.
//
// The packets: records of every shape the broadcast encoder builds (every
// class, each optional byte present or not, explicit lengths below, at and
// beyond the room, the never-set flag), sent clean or with one to three
// bits flipped or a byte replaced anywhere, and packets of random bytes.
// The counts at the end show that each class, the aux byte, a cut length
// and each kind of rejection occurred.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "receiver/packets/decoding.h"
#include "sim/broadcast/encoder.h"

namespace {

uint32_t state = 0x9E3779B9u;
uint32_t Next()
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}
bool Coin() { return Next() & 1; }

sim::Packet Shaped()
{
    sim::RecordSpec r;
    r.infoClass = uint8_t(Next() % 8);
    r.number = Next();
    r.classHighBit = Coin();
    if (Coin())
        r.aux = uint8_t(Next());
    if (Coin())
        r.segment = uint8_t(Next());
    if (Coin()) {
        r.explicitLength = uint8_t(Next() % 64);
        r.segmented = Coin();
        r.lengthBit6 = Next() % 4 == 0;
    }
    r.invalidFlag = Next() % 32 == 0;
    r.payload.resize(Next() % 40);
    for (auto& b : r.payload)
        b = uint8_t(Next());
    r.filler = uint8_t(Next());
    return sim::EncodeRecord(r);
}

void Damage(sim::Packet& p)
{
    switch (Next() % 4) {
    case 0:
        break; // clean
    case 1:
        p[Next() % 41] = uint8_t(Next());
        break;
    default:
        for (uint32_t n = 1 + Next() % 3; n > 0; --n)
            p[Next() % 41] ^= uint8_t(1u << (Next() % 8));
        break;
    }
}

} // namespace

int main()
{
    int failures = 0;
    long accepted = 0, rejected = 0, auxAccepted = 0, cutAccepted = 0;
    long acceptedByClass[8] = {};
    for (long n = 0; n < 400000; ++n) {
        sim::Packet p;
        if (n % 4 == 3) {
            for (auto& b : p)
                b = uint8_t(Next());
        } else {
            p = Shaped();
            Damage(p);
        }
        // The packet and its readable bytes after it, as where it is staged.
        uint8_t buffer[kPacketSize + kDecodeSlack];
        std::memcpy(buffer, p.data(), kPacketSize);
        for (int i = kPacketSize; i < int(sizeof buffer); ++i)
            buffer[i] = uint8_t(Next());
        InfoRecord fast, portable;
        std::memset(&fast, int(Next() & 0xFF), sizeof fast);
        std::memcpy(&portable, &fast, sizeof fast);
        const int a = DecodeInto(buffer, &fast);
        const int b = DecodeIntoPortable(buffer, &portable);
        const bool same = a == b && (a == 0 || std::memcmp(&fast, &portable, sizeof fast) == 0);
        if (!same) {
            // Every disagreement counts, whichever side accepted; the first
            // ten are shown with the packet and, where both accepted, the
            // first record byte that differs.
            if (++failures <= 10) {
                std::printf("decoding: packet %ld: assembly %d, C++ %d", n, a, b);
                if (a && b) {
                    // (Equal records where the two verdicts differ: no byte to show.)
                    const uint8_t* x = reinterpret_cast<const uint8_t*>(&fast);
                    const uint8_t* y = reinterpret_cast<const uint8_t*>(&portable);
                    size_t at = 0;
                    while (at < sizeof fast && x[at] == y[at])
                        ++at;
                    if (at < sizeof fast)
                        std::printf("; record byte %zu: assembly %02x, C++ %02x", at, x[at], y[at]);
                }
                std::printf("; bytes");
                for (int i = 0; i < kPacketSize; ++i)
                    std::printf(" %02x", buffer[i]);
                std::printf("\n");
            }
            continue;
        }
        if (a) {
            ++accepted;
            ++acceptedByClass[portable.Class];
            auxAccepted += portable.Aux >= 0;
            cutAccepted += portable.ExplicitLength > portable.PayloadLength;
        } else {
            ++rejected;
        }
    }
    std::printf("decoding: %ld accepted (aux byte %ld, length cut %ld; classes", accepted, auxAccepted, cutAccepted);
    bool everyClass = true;
    for (long c : acceptedByClass) {
        std::printf(" %ld", c);
        everyClass = everyClass && c > 0;
    }
    std::printf("), %ld rejected, %d disagreeing\n", rejected, failures);
    if (!everyClass || auxAccepted == 0 || cutAccepted == 0 || rejected < 1000) {
        std::printf("decoding: the packets did not reach every case\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
