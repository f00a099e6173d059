// SHA-256 against FIPS 180-4's examples and HMAC-SHA-256 against RFC 4231's
// test cases (1 to 7; case 5 is the 128-bit truncation the datagrams use).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "receiver/net/sha256.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::vector<uint8_t> Repeat(uint8_t b, size_t n) { return std::vector<uint8_t>(n, b); }

std::string Hex(const uint8_t* p, int n)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::string Sha(const std::vector<uint8_t>& data, size_t step)
{
    Sha256 s;
    Sha256Begin(&s);
    for (size_t i = 0; i < data.size(); i += step)
        Sha256Add(&s, data.data() + i, std::min(step, data.size() - i));
    uint8_t d[kSha256Size];
    Sha256End(&s, d);
    return Hex(d, kSha256Size);
}

TEST(Sha256, FipsExamplesWholeAndInPieces)
{
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first padding block
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const Case& c : cases)
        for (size_t step : {size_t(1), size_t(3), size_t(64), size_t(1000)})
            EXPECT_EQ(Sha(Bytes(c.message), step), c.digest) << '"' << c.message << "\" step " << step;
}

TEST(Sha256, MillionAs)
{
    EXPECT_EQ(Sha(Repeat('a', 1000000), 4096), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(HmacSha256, Rfc4231TestCases)
{
    std::vector<uint8_t> key4;
    for (int i = 1; i <= 25; ++i)
        key4.push_back(uint8_t(i));
    struct Case {
        int number;
        std::vector<uint8_t> key;
        std::vector<uint8_t> data;
        int size;
        const char* mac;
    };
    const Case cases[] = {
        {1, Repeat(0x0b, 20), Bytes("Hi There"), 32,
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {2, Bytes("Jefe"), Bytes("what do ya want for nothing?"), 32,
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {3, Repeat(0xaa, 20), Repeat(0xdd, 50), 32,
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {4, key4, Repeat(0xcd, 50), 32, "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {5, Repeat(0x0c, 20), Bytes("Test With Truncation"), 16, "a3b6167473100ee06e0c796c2955552b"},
        {6, Repeat(0xaa, 131), Bytes("Test Using Larger Than Block-Size Key - Hash Key First"), 32,
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {7, Repeat(0xaa, 131),
         Bytes("This is a test using a larger than block-size key and a larger than block-size data. The key needs "
               "to be hashed before being used by the HMAC algorithm."),
         32, "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Case& c : cases) {
        HmacKey key;
        HmacSetKey(&key, c.key.data(), c.key.size());
        uint8_t mac[32] = {};
        HmacSha256(key, c.data.data(), c.data.size(), mac, c.size);
        EXPECT_EQ(Hex(mac, c.size), c.mac) << "RFC 4231 test case " << c.number;
        // The key's states are reused: a second check gives the same.
        uint8_t again[32] = {};
        HmacSha256(key, c.data.data(), c.data.size(), again, c.size);
        EXPECT_EQ(Hex(again, c.size), c.mac) << "test case " << c.number << ", second use of the key";
    }
}

TEST(HmacSha256, SecretCompareAndWipe)
{
    const uint8_t a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 3, 5};
    EXPECT_TRUE(SameSecretBytes(a, a, 4));
    EXPECT_FALSE(SameSecretBytes(a, b, 4));
    EXPECT_TRUE(SameSecretBytes(a, b, 3));
    uint8_t secret[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    WipeSecret(secret, sizeof secret);
    for (uint8_t v : secret)
        EXPECT_EQ(v, 0);
}

} // namespace
