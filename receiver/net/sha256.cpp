// SHA-256 as FIPS 180-4 gives it (section 6.2), and HMAC over it (RFC 2104).
#include "receiver/net/sha256.h"

#include <string.h>

namespace {

// First 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};
// First 32 bits of the fractional parts of the square roots of the first 8 primes.
constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t BigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline void PutBigEndian(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

// One 64-byte block into the state. The message schedule is kept as a
// ring of 16 words (W[t] for t >= 16 needs only the 16 before it).
void Compress(uint32_t h[8], const uint8_t* block)
{
    uint32_t w[16];
    for (int t = 0; t < 16; ++t)
        w[t] = BigEndian(block + 4 * t);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int t = 0; t < 64; ++t) {
        uint32_t wt;
        if (t < 16) {
            wt = w[t];
        } else {
            const uint32_t w15 = w[(t - 15) & 15], w2 = w[(t - 2) & 15];
            const uint32_t s0 = Rotr(w15, 7) ^ Rotr(w15, 18) ^ (w15 >> 3);
            const uint32_t s1 = Rotr(w2, 17) ^ Rotr(w2, 19) ^ (w2 >> 10);
            wt = w[t & 15] = w[t & 15] + s0 + w[(t - 7) & 15] + s1;
        }
        const uint32_t t1 = k + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[t] + wt;
        const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}

} // namespace

void Sha256Begin(Sha256* s)
{
    memcpy(s->h, kInitial, sizeof s->h);
    s->filled = 0;
    s->lengthLow = 0;
    s->lengthHigh = 0;
}

void Sha256Add(Sha256* s, const uint8_t* data, size_t size)
{
    const uint32_t before = s->lengthLow;
    s->lengthLow += uint32_t(size);
    if (s->lengthLow < before)
        ++s->lengthHigh;
    while (size > 0) {
        if (s->filled == 0 && size >= size_t(kSha256Block)) {
            Compress(s->h, data);
            data += kSha256Block;
            size -= kSha256Block;
            continue;
        }
        size_t n = kSha256Block - s->filled;
        if (n > size)
            n = size;
        memcpy(s->block + s->filled, data, n);
        s->filled += uint32_t(n);
        data += n;
        size -= n;
        if (s->filled == uint32_t(kSha256Block)) {
            Compress(s->h, s->block);
            s->filled = 0;
        }
    }
}

// The padding: 0x80, zeros, the length in bits as 64 bits, big-endian.
void Sha256End(Sha256* s, uint8_t digest[kSha256Size])
{
    const uint32_t bitsHigh = (s->lengthHigh << 3) | (s->lengthLow >> 29);
    const uint32_t bitsLow = s->lengthLow << 3;
    s->block[s->filled++] = 0x80;
    if (s->filled > 56) {
        memset(s->block + s->filled, 0, kSha256Block - s->filled);
        Compress(s->h, s->block);
        s->filled = 0;
    }
    memset(s->block + s->filled, 0, 56 - s->filled);
    PutBigEndian(s->block + 56, bitsHigh);
    PutBigEndian(s->block + 60, bitsLow);
    Compress(s->h, s->block);
    for (int i = 0; i < 8; ++i)
        PutBigEndian(digest + 4 * i, s->h[i]);
}

void HmacSetKey(HmacKey* key, const uint8_t* secret, size_t size)
{
    uint8_t k[kSha256Block] = {};
    if (size > size_t(kSha256Block)) {
        Sha256 s;
        Sha256Begin(&s);
        Sha256Add(&s, secret, size);
        Sha256End(&s, k);
        WipeSecret(&s, sizeof s);
    } else {
        memcpy(k, secret, size);
    }
    uint8_t pad[kSha256Block];
    for (int i = 0; i < kSha256Block; ++i)
        pad[i] = uint8_t(k[i] ^ 0x36);
    Sha256Begin(&key->inner);
    Sha256Add(&key->inner, pad, kSha256Block);
    for (int i = 0; i < kSha256Block; ++i)
        pad[i] = uint8_t(k[i] ^ 0x5c);
    Sha256Begin(&key->outer);
    Sha256Add(&key->outer, pad, kSha256Block);
    WipeSecret(k, sizeof k);
    WipeSecret(pad, sizeof pad);
}

void HmacSha256(const HmacKey& key, const uint8_t* data, size_t dataSize, uint8_t* mac, int size)
{
    Sha256 s = key.inner;
    uint8_t digest[kSha256Size];
    Sha256Add(&s, data, dataSize);
    Sha256End(&s, digest);
    s = key.outer;
    Sha256Add(&s, digest, kSha256Size);
    Sha256End(&s, digest);
    if (size > kSha256Size)
        size = kSha256Size;
    memcpy(mac, digest, size_t(size));
    WipeSecret(&s, sizeof s);
}

bool SameSecretBytes(const uint8_t* a, const uint8_t* b, int size)
{
    uint8_t difference = 0;
    for (int i = 0; i < size; ++i)
        difference |= uint8_t(a[i] ^ b[i]);
    return difference == 0;
}

void WipeSecret(void* secret, size_t size)
{
    volatile uint8_t* p = static_cast<volatile uint8_t*>(secret);
    while (size-- > 0)
        *p++ = 0;
}
