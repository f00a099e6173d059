// The header code, the check value and the broadcast encoder, each against a
// computation of its own: the Hamming parity equations, the check value as a
// long division of the message followed by 16 zero bits, and packets written
// out byte by byte.
#include <gtest/gtest.h>

#include <bitset>
#include <random>
#include <vector>

#include "receiver/packets/crc.h"
#include "receiver/packets/packets.h"
#include "sim/broadcast/encoder.h"
#include "tests/packets/hand_packet.h"

namespace {

// Teletext Hamming 8/4 from its parity equations: data bits in 1, 3, 5, 7.
uint8_t ParityCodeword(int v)
{
    const int d1 = v & 1, d2 = (v >> 1) & 1, d3 = (v >> 2) & 1, d4 = (v >> 3) & 1;
    const int p1 = 1 ^ d1 ^ d3 ^ d4;
    const int p2 = 1 ^ d1 ^ d2 ^ d4;
    const int p3 = 1 ^ d1 ^ d2 ^ d3;
    const int p4 = 1 ^ p1 ^ d1 ^ p2 ^ d2 ^ p3 ^ d3 ^ d4;
    return uint8_t(p1 | d1 << 1 | p2 << 2 | d2 << 3 | p3 << 4 | d3 << 5 | p4 << 6 | d4 << 7);
}

int Distance(uint8_t a, uint8_t b) { return int(std::bitset<8>(a ^ b).count()); }

// Long division of message·x^16 by the generator, one bit at a time.
uint16_t DivisionRemainder(const std::vector<uint8_t>& message)
{
    std::vector<int> bits;
    for (uint8_t b : message)
        for (int i = 7; i >= 0; --i)
            bits.push_back((b >> i) & 1);
    bits.insert(bits.end(), 16, 0);
    const int generator[17] = {1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1}; // x^16 + x^9 + x^7 + x^4 + 1
    for (size_t i = 0; i + 16 < bits.size(); ++i)
        if (bits[i])
            for (int j = 0; j <= 16; ++j)
                bits[i + size_t(j)] ^= generator[j];
    uint16_t r = 0;
    for (size_t i = bits.size() - 16; i < bits.size(); ++i)
        r = uint16_t(r << 1 | bits[i]);
    return r;
}

const uint8_t kListedCodewords[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                                      0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};

// The marker, written twice on purpose (the encoder shares no code with the
// receiver, so that a mistake in one cannot hide the same one in the other):
// the two must agree, and with the byte the broadcast puts first.
TEST(Marker, ReceiverAndVirtualSideAgree)
{
    EXPECT_EQ(kPacketMarker, 0xDF);
    EXPECT_EQ(sim::kMarker, kPacketMarker);
}

TEST(Hamming, TheSixteenCodewordsFollowTheParityEquations)
{
    for (int v = 0; v < 16; ++v) {
        EXPECT_EQ(ParityCodeword(v), kListedCodewords[v]) << v;
        EXPECT_EQ(sim::HammingEncode(uint8_t(v)), kListedCodewords[v]) << v;
    }
}

TEST(Hamming, EveryByteDecodesToTheCodewordWithinOneBitOrIsUncorrectable)
{
    for (int b = 0; b < 256; ++b) {
        int expected = 16;
        for (int v = 0; v < 16; ++v)
            if (Distance(uint8_t(b), ParityCodeword(v)) <= 1)
                expected = v;
        EXPECT_EQ(HammingDecode(uint8_t(b)), expected) << std::hex << b;
    }
}

TEST(Hamming, WorkedValues)
{
    struct Case { uint8_t byte; int nibble; };
    for (Case c : {Case{0x15, 0}, {0x55, 0}, {0x02, 1}, {0x03, 1}, {0xEA, 15}, {0x01, 16}, {0x00, 1}})
        EXPECT_EQ(HammingDecode(c.byte), c.nibble) << std::hex << int(c.byte);
}

TEST(Crc, AbcGivesTheWorkedValue)
{
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(CrcRun(abc, 3), 0xE98F);
    EXPECT_EQ(sim::Crc16(abc, 3), 0xE98F);
    EXPECT_EQ(DivisionRemainder({'a', 'b', 'c'}), 0xE98F);
}

TEST(Crc, LibraryAndEncoderAgreeWithTheLongDivision)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> m(rng() % 40);
        for (auto& b : m)
            b = uint8_t(rng());
        const uint16_t expected = DivisionRemainder(m);
        EXPECT_EQ(CrcRun(m.data(), int(m.size())), expected);
        EXPECT_EQ(sim::Crc16(m.data(), m.size()), expected);
    }
}

// Every span length a packet can have, from every start within an eight-byte
// step: the check value takes several bytes per step, and a fault at a
// step boundary or in the bytes left over shows at one of these lengths.
TEST(Crc, EveryLengthFromEveryStartAgreesWithTheLongDivision)
{
    std::mt19937 rng(8);
    std::vector<uint8_t> buffer(48);
    for (auto& b : buffer)
        b = uint8_t(rng());
    for (size_t start = 0; start < 8; ++start)
        for (size_t length = 0; length <= 39; ++length) {
            const std::vector<uint8_t> m(buffer.begin() + long(start), buffer.begin() + long(start + length));
            EXPECT_EQ(CrcRun(buffer.data() + start, int(length)), DivisionRemainder(m))
                << "start " << start << " length " << length;
        }
}

std::vector<uint8_t> ZerosThenAbc(size_t size)
{
    std::vector<uint8_t> v(size, 0);
    v[size - 3] = 'a';
    v[size - 2] = 'b';
    v[size - 1] = 'c';
    return v;
}

TEST(Encoder, MatchesPacketsWrittenOutByHand)
{
    struct Case {
        const char* name;
        sim::RecordSpec fields;
        sim::Packet expected;
    };
    sim::RecordSpec class0;
    class0.payload = ZerosThenAbc(36);
    class0.filler = 0;

    sim::RecordSpec class2; // number 0x21, flags aux + segment + length = 14
    class2.infoClass = 2;
    class2.number = 0x21;
    class2.aux = 0x77;
    class2.segment = 0;
    class2.explicitLength = 0;
    class2.payload = ZerosThenAbc(31);
    class2.filler = 0;

    sim::RecordSpec class7; // number 0x1234567 with the high class bit, aux only
    class7.infoClass = 7;
    class7.classHighBit = true;
    class7.number = 0x1234567;
    class7.aux = 0xA5;
    class7.payload = ZerosThenAbc(28);

    const Case cases[] = {
        {"class 0", class0, HandPacket({0xDF, 0x15, 0x15})},
        {"class 2, all optional bytes", class2, HandPacket({0xDF, 0xFD, 0x49, 0x02, 0x49, 0x77, 0, 0})},
        {"class 7, aux", class7,
         HandPacket({0xDF, 0x49, 0xEA, 0x2F, 0x38, 0x73, 0x64, 0x5E, 0x49, 0x02, 0xA5})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim::EncodeRecord(c.fields), c.expected) << c.name;
}

TEST(Encoder, FillsAfterTheLengthAndCutsWhatDoesNotFit)
{
    sim::RecordSpec s;
    s.infoClass = 1;
    s.number = 3;
    s.explicitLength = 2;
    s.segmented = true;
    s.payload = {1, 2};
    s.filler = 0xEE;
    const sim::Packet p = sim::EncodeRecord(s);
    EXPECT_EQ(p[1], 0xD0); // flags 8
    EXPECT_EQ(p[2], 0x02); // class 1
    EXPECT_EQ(p[3], 0x5E); // nibble 3
    EXPECT_EQ(p[4], 0x82); // segmented, length 2
    EXPECT_EQ(p[5], 1);
    EXPECT_EQ(p[6], 2);
    for (int i = 7; i < 39; ++i)
        EXPECT_EQ(p[size_t(i)], 0xEE);
    EXPECT_EQ(p[39] | p[40] << 8, DivisionRemainder(std::vector<uint8_t>(p.begin() + 4, p.begin() + 39)));

    s.payload.assign(60, 9); // room is 34
    const sim::Packet cut = sim::EncodeRecord(s);
    for (int i = 5; i < 39; ++i)
        EXPECT_EQ(cut[size_t(i)], 9);
}

} // namespace
