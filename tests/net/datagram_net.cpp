// The relay's datagram, byte by byte: the header as docs/lan.md gives it,
// the keyed check (computed with Python's hmac module, not with this code),
// and every way a datagram is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "receiver/net/datagram.h"
#include "receiver/net/net_keys.h"

namespace {

// 32-byte key 01 02 ... 20; channel 40, magazine 1, start 1767225600 s
// (2026-01-01 00:00 UTC) and 250 ms, sequence 7, one packet DF 01 02 .. 28.
HmacKey TestKey()
{
    uint8_t secret[32];
    for (int i = 0; i < 32; ++i)
        secret[i] = uint8_t(i + 1);
    HmacKey key;
    HmacSetKey(&key, secret, sizeof secret);
    return key;
}

DatagramHeader TestHeader()
{
    DatagramHeader h;
    h.packets = 1;
    h.magazine = 1;
    h.channel = 40;
    h.startMs = 250;
    h.startSeconds = 1767225600u;
    h.sequence = 7;
    return h;
}

std::vector<uint8_t> Sealed(const HmacKey* key)
{
    std::vector<uint8_t> d(kDatagramMaxBytes);
    d[20] = 0xDF;
    for (int i = 1; i < 41; ++i)
        d[20 + i] = uint8_t(i);
    d.resize(size_t(SealDatagram(d.data(), TestHeader(), key)));
    return d;
}

const uint8_t kHeaderBytes[20] = {0x56, 0x58, 0x4c, 0x52, 0x01, 0x01, 0x01, 0x01, 0x28, 0x00,
                                  0xfa, 0x00, 0x00, 0xb9, 0x55, 0x69, 0x07, 0x00, 0x00, 0x00};
const uint8_t kCheck[16] = {0xc9, 0x17, 0x78, 0x17, 0xfe, 0x5c, 0x42, 0xa6,
                            0x4e, 0xa2, 0xd7, 0xd5, 0x00, 0x8d, 0x23, 0xdd};

TEST(Datagram, KeyedBytesAsDocumented)
{
    const HmacKey key = TestKey();
    const std::vector<uint8_t> d = Sealed(&key);
    ASSERT_EQ(d.size(), 20u + 41u + 16u);
    EXPECT_EQ(0, std::memcmp(d.data(), kHeaderBytes, 20));
    EXPECT_EQ(0, std::memcmp(d.data() + 61, kCheck, 16));
    DatagramHeader h;
    EXPECT_EQ(OpenDatagram(d.data(), int(d.size()), &key, &h), kDatagramGood);
    EXPECT_EQ(h.sequence, 7u);
    EXPECT_EQ(h.startSeconds, 1767225600u);
    EXPECT_EQ(h.startMs, 250);
    EXPECT_EQ(h.channel, 40);
    EXPECT_EQ(h.magazine, 1);
    EXPECT_EQ(h.packets, 1);
}

TEST(Datagram, UnkeyedHasNoCheckAndFlagClear)
{
    const std::vector<uint8_t> d = Sealed(nullptr);
    ASSERT_EQ(d.size(), 61u);
    EXPECT_EQ(d[5], 0);
    DatagramHeader h;
    EXPECT_EQ(OpenDatagram(d.data(), int(d.size()), nullptr, &h), kDatagramGood);
    const HmacKey key = TestKey();
    EXPECT_EQ(OpenDatagram(d.data(), int(d.size()), &key, &h), kDatagramUnkeyed);
}

TEST(Datagram, FullDatagramFitsOneFrame)
{
    std::vector<uint8_t> d(kDatagramMaxBytes);
    DatagramHeader h = TestHeader();
    h.packets = kDatagramMaxPackets;
    const HmacKey key = TestKey();
    EXPECT_EQ(SealDatagram(d.data(), h, &key), 1471);
    EXPECT_LE(1471, 1472);
}

TEST(Datagram, RefusedForms)
{
    const HmacKey key = TestKey();
    const std::vector<uint8_t> good = Sealed(&key);
    struct Case {
        const char* what;
        int offset; // byte changed (xor 0x01), or -1
        int size;   // size handed over
        DatagramCheck expected;
    };
    const int n = int(good.size());
    const Case cases[] = {
        {"shorter than a header", -1, 19, kDatagramMalformed},
        {"one byte short", -1, n - 1, kDatagramMalformed},
        {"magic", 0, n, kDatagramMalformed},
        {"version", 4, n, kDatagramMalformed},
        {"unknown flag bit", 5, n, kDatagramMalformed}, // 01 -> 00: unkeyed, then the size is wrong
        {"packet count", 6, n, kDatagramMalformed},
        {"channel (covered by the check)", 8, n, kDatagramForged},
        {"sequence (covered by the check)", 16, n, kDatagramForged},
        {"a packet byte", 30, n, kDatagramForged},
        {"the check itself", 70, n, kDatagramForged},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> d = good;
        if (c.offset >= 0)
            d[size_t(c.offset)] ^= 0x01;
        DatagramHeader h;
        EXPECT_EQ(OpenDatagram(d.data(), c.size, &key, &h), c.expected) << c.what;
    }
    // A zero packet count and a millisecond field past 999.
    for (int offset : {6, 11}) {
        std::vector<uint8_t> d = good;
        d[size_t(offset)] = offset == 6 ? 0 : 0x04; // 250 + 1024
        DatagramHeader h;
        EXPECT_EQ(OpenDatagram(d.data(), n, &key, &h), kDatagramMalformed) << "offset " << offset;
    }
    // Another key.
    uint8_t other[16] = {};
    HmacKey otherKey;
    HmacSetKey(&otherKey, other, sizeof other);
    DatagramHeader h;
    EXPECT_EQ(OpenDatagram(good.data(), n, &otherKey, &h), kDatagramForged);
}

TEST(Datagram, RestartIsALaterStart)
{
    EXPECT_TRUE(LaterStart(101, 0, 100, 999));
    EXPECT_TRUE(LaterStart(100, 5, 100, 4));
    EXPECT_FALSE(LaterStart(100, 4, 100, 4));
    EXPECT_FALSE(LaterStart(99, 999, 100, 0));
}

TEST(NetKeys, KeyText)
{
    uint8_t b[32];
    struct Case {
        const char* text;
        int bytes;
    };
    const Case cases[] = {
        {"", 0},
        {"000102030405060708090a0b0c0d0e0f", 16},
        {"000102030405060708090A0B0C0D0E0F101112131415161718191a1b1c1d1e1f", 32},
        {"000102030405060708090a0b0c0d0e", -1},  // 15 bytes: too short
        {"000102030405060708090a0b0c0d0e0f1", -1}, // odd
        {"000102030405060708090a0b0c0d0e0g", -1}, // not a digit
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", -1}, // 33 bytes
        {" 000102030405060708090a0b0c0d0e0f", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseKeyText(c.text, b), c.bytes) << '"' << c.text << '"';
    ASSERT_EQ(ParseKeyText("00ff7f80a5c3e1d2000102030405060708", b), 17);
    const uint8_t expected[5] = {0x00, 0xff, 0x7f, 0x80, 0xa5};
    EXPECT_EQ(0, std::memcmp(b, expected, 5));
}

} // namespace
