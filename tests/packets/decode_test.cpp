// Decoding of single packets and the majority repair.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "receiver/dll/library_state.h"
#include "receiver/packets/packets.h"
#include "sim/broadcast/encoder.h"
#include "tests/packets/decode_one.h"
#include "tests/packets/hand_packet.h"

namespace {

class DecodeTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLibraryState(); }
    int Decode(const sim::Packet& p)
    {
        record = {};
        return DecodeOne(p.data(), &record);
    }
    InfoRecord record{};
};

TEST_F(DecodeTest, ClassZeroFillsThePayloadWithoutATerminator)
{
    ASSERT_EQ(Decode(HandPacket({0xDF, 0x15, 0x15})), 1);
    EXPECT_EQ(record.Flags, 0);
    EXPECT_EQ(record.Class, 0);
    EXPECT_EQ(+record.Number, 0u);
    EXPECT_EQ(+record.Aux, -1);
    EXPECT_EQ(+record.Segment, -1);
    EXPECT_EQ(+record.ExplicitLength, -1);
    EXPECT_EQ(record.Segmented, 0);
    ASSERT_EQ(record.PayloadLength, 36);
    EXPECT_EQ(record.Payload[0], 0);
    EXPECT_EQ(std::memcmp(record.Payload + 33, "abc", 3), 0);
}

TEST_F(DecodeTest, HeaderWrittenOutByHand)
{
    // flags 14 (aux, segment, length), class 2, number 0x21, aux 0x77 outside the check
    ASSERT_EQ(Decode(HandPacket({0xDF, 0xFD, 0x49, 0x02, 0x49, 0x77, 0, 0})), 1);
    EXPECT_EQ(record.Flags, 14);
    EXPECT_EQ(record.Class, 2);
    EXPECT_EQ(record.ClassHighBit, 0);
    EXPECT_EQ(+record.Number, 0x21u);
    EXPECT_EQ(+record.Aux, 0x77);
    EXPECT_EQ(+record.Segment, 0);
    EXPECT_EQ(+record.ExplicitLength, 0);
    EXPECT_EQ(record.PayloadLength, 0);
    EXPECT_EQ(record.Payload[0], 0);
}

TEST_F(DecodeTest, DamageTable)
{
    struct Case {
        const char* name;
        int offset;
        uint8_t mask;
        int accepted;
    };
    const sim::Packet good = HandPacket({0xDF, 0xFD, 0x49, 0x02, 0x49, 0x77, 0, 0});
    const Case cases[] = {
        {"flag byte, one bit", 1, 0x40, 1},
        {"class byte, one bit", 2, 0x01, 1},
        {"number byte, one bit", 4, 0x80, 1},
        {"flag byte, two bits", 1, 0x03, 0},
        {"number byte, two bits", 3, 0x11, 0},
        {"aux byte: outside the check", 5, 0xFF, 1},
        {"check value, one bit", 40, 0x10, 1},
        {"check value, two bits in one byte", 39, 0x03, 0},
        {"payload, one bit", 20, 0x01, 0},
        {"segment byte", 6, 0x01, 0},
    };
    for (const Case& c : cases) {
        sim::Packet p = good;
        p[size_t(c.offset)] ^= c.mask;
        EXPECT_EQ(Decode(p), c.accepted) << c.name;
    }
    sim::Packet twoBytes = good; // one bit in each check byte: two bits in all
    twoBytes[39] ^= 0x01;
    twoBytes[40] ^= 0x80;
    EXPECT_EQ(Decode(twoBytes), 0);
}

TEST_F(DecodeTest, FlagBitOneIsRejectedEvenWhenAllElseIsSound)
{
    sim::RecordSpec s;
    s.infoClass = 2;
    s.number = 0x12;
    s.invalidFlag = true;
    EXPECT_EQ(Decode(sim::EncodeRecord(s)), 0);
    s.invalidFlag = false;
    EXPECT_EQ(Decode(sim::EncodeRecord(s)), 1);
}

TEST_F(DecodeTest, LengthByteAndPayloadTable)
{
    struct Case {
        const char* name;
        uint8_t infoClass;
        bool aux, segment;
        int explicitLength; // -1: no length byte
        bool segmented, bit6;
        size_t payloadSent;
        int expectedLength;
    };
    const Case cases[] = {
        {"class 7, all optional bytes: 26 bytes fit", 7, true, true, 26, false, false, 26, 26},
        {"class 7, no length byte: payload to byte 38", 7, true, true, -1, false, false, 27, 27},
        {"length below the room", 3, false, false, 5, false, false, 5, 5},
        {"segmented, bit 6 ignored", 3, false, false, 9, true, true, 9, 9},
        {"length 63 cut to the room", 7, true, true, 63, false, false, 26, 26},
        {"length 40 cut to the room of class 0", 0, false, false, 40, false, false, 35, 35},
        {"length 0", 4, false, true, 0, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        sim::RecordSpec s;
        s.infoClass = c.infoClass;
        s.number = 0x0ABCDEF1 & ((1u << (4 * c.infoClass)) - 1);
        if (c.aux)
            s.aux = 3;
        if (c.segment)
            s.segment = 4;
        if (c.explicitLength >= 0)
            s.explicitLength = uint8_t(c.explicitLength);
        s.segmented = c.segmented;
        s.lengthBit6 = c.bit6;
        for (size_t i = 0; i < c.payloadSent; ++i)
            s.payload.push_back(uint8_t(0x41 + i));
        s.filler = 0x99;
        ASSERT_EQ(Decode(sim::EncodeRecord(s)), 1) << c.name;
        EXPECT_EQ(record.PayloadLength, c.expectedLength) << c.name;
        EXPECT_EQ(+record.ExplicitLength, c.explicitLength) << c.name;
        EXPECT_EQ(record.Segmented, c.segmented ? 1 : 0) << c.name;
        EXPECT_EQ(+record.Number, s.number) << c.name;
        EXPECT_EQ(record.Class, c.infoClass) << c.name;
        for (int i = 0; i < c.expectedLength; ++i)
            EXPECT_EQ(record.Payload[i], uint8_t(0x41 + i)) << c.name;
        if (c.expectedLength < 36) {
            EXPECT_EQ(record.Payload[c.expectedLength], 0) << c.name;
        }
    }
}

TEST_F(DecodeTest, AnyLengthByteStaysInsideThePacketAndTheRecord)
{
    for (int lengthByte = 0; lengthByte < 256; ++lengthByte) {
        sim::RecordSpec s;
        s.infoClass = 0;
        s.explicitLength = uint8_t(lengthByte & 0x3F);
        s.segmented = lengthByte & 0x80;
        s.lengthBit6 = lengthByte & 0x40;
        s.payload.assign(40, 0x5A);
        ASSERT_EQ(Decode(sim::EncodeRecord(s)), 1);
        EXPECT_LE(record.PayloadLength, 35);
        EXPECT_EQ(record.PayloadLength, std::min(lengthByte & 0x3F, 35));
    }
}

// --- repair ---

sim::Packet Filled(uint8_t v)
{
    sim::Packet p;
    p.fill(v);
    return p;
}

void SetHistory(const sim::Packet& h1, const sim::Packet& h2, const sim::Packet& h3)
{
    PushIntoHistory(h3.data());
    PushIntoHistory(h2.data());
    PushIntoHistory(h1.data());
}

TEST_F(DecodeTest, PushHistoryShiftsNewestFirst)
{
    SetHistory(Filled(1), Filled(2), Filled(3));
    EXPECT_EQ(HistoryPacket(0)[0], 1);
    EXPECT_EQ(HistoryPacket(1)[0], 2);
    EXPECT_EQ(HistoryPacket(2)[40], 3);
    EXPECT_EQ(LastPacket()[0], 1);
    // One more: the oldest drops out, the others move one place on.
    const sim::Packet p4 = Filled(4);
    PushIntoHistory(p4.data());
    EXPECT_EQ(HistoryPacket(0)[0], 4);
    EXPECT_EQ(HistoryPacket(1)[0], 1);
    EXPECT_EQ(HistoryPacket(2)[0], 2);
}

TEST_F(DecodeTest, RepairRefusesFiveDifferingBytesInEitherComparison)
{
    struct Case { int vsH2, vsH3; int ok; };
    for (Case c : {Case{4, 4, 1}, {5, 0, 0}, {0, 5, 0}, {0, 0, 1}, {4, 41, 0}}) {
        sim::Packet h1 = Filled(0x10), h2 = h1, h3 = h1;
        for (int i = 0; i < c.vsH2; ++i)
            h2[size_t(i)] ^= 0xFF;
        for (int i = 0; i < c.vsH3; ++i)
            h3[size_t(40 - i)] ^= 0x0F;
        SetHistory(h1, h2, h3);
        sim::Packet p = Filled(0x77);
        EXPECT_EQ(RepairPacket(p.data()), c.ok) << c.vsH2 << "/" << c.vsH3;
        if (c.ok)
            EXPECT_EQ(p, h1); // H1 agrees with one of the others everywhere here
        else
            EXPECT_EQ(p, Filled(0x77));
    }
}

// The same limit whichever bytes differ: several in one group of four, one
// in each of five groups, the last byte on its own.
TEST_F(DecodeTest, RepairCountsEachDifferingBytePosition)
{
    struct Case { std::vector<int> positions; int ok; };
    const Case cases[] = {
        {{0, 1, 2, 3}, 1},
        {{0, 1, 2, 3, 40}, 0},
        {{3, 7, 11, 15, 19}, 0},
        {{36, 37, 38, 39}, 1},
        {{36, 37, 38, 39, 40}, 0},
        {{40}, 1},
        {{5, 6, 20, 33, 34}, 0},
    };
    for (const Case& c : cases) {
        for (int which = 2; which <= 3; ++which) {
            sim::Packet h1 = Filled(0x42), other = h1;
            for (int pos : c.positions)
                other[size_t(pos)] = uint8_t(pos); // never 0x42
            if (which == 2)
                SetHistory(h1, other, h1);
            else
                SetHistory(h1, h1, other);
            sim::Packet p = Filled(0x77);
            EXPECT_EQ(RepairPacket(p.data()), c.ok) << c.positions.size() << " positions, H" << which;
            EXPECT_EQ(p, c.ok ? h1 : Filled(0x77));
        }
    }
}

TEST_F(DecodeTest, RepairVoteTable)
{
    struct Case { uint8_t h1, h2, h3, vote; };
    const Case cases[] = {
        {0x01, 0x02, 0x03, 0x03}, // bitwise majority
        {0x05, 0x05, 0x09, 0x05}, // H1 = H2
        {0x05, 0x09, 0x05, 0x05}, // H1 = H3
        {0x05, 0x09, 0x09, 0x09}, // H2 = H3 against H1
        {0xF0, 0x0F, 0x3C, 0x3C},
    };
    sim::Packet h1 = Filled(0), h2 = Filled(0), h3 = Filled(0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        h1[i] = cases[i].h1;
        h2[i] = cases[i].h2;
        h3[i] = cases[i].h3;
    }
    SetHistory(h1, h2, h3);
    sim::Packet p = h1;
    ASSERT_EQ(RepairPacket(p.data()), 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(p[i], cases[i].vote) << i;
}

} // namespace
