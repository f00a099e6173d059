// SHA-256 (FIPS 180-4) and HMAC-SHA-256 (RFC 2104), for the keyed check of
// the relay's datagrams: the relay computes it, the network build checks
// it. Fixed state, no heap; i486 code (32-bit adds, rotates, no 64-bit
// division). An HMAC key keeps the hash states after the padded key's
// block, so that a check costs the message's blocks and one more.
#ifndef VXL_RECEIVER_NET_SHA256_H
#define VXL_RECEIVER_NET_SHA256_H

#include <stddef.h>
#include <stdint.h>

constexpr int kSha256Size = 32;
constexpr int kSha256Block = 64;

struct Sha256 {
    uint32_t h[8];
    uint8_t block[kSha256Block];
    uint32_t filled;   // bytes in block
    uint32_t lengthLow; // bytes hashed, 64 bits in two words
    uint32_t lengthHigh;
};

void Sha256Begin(Sha256* s);
void Sha256Add(Sha256* s, const uint8_t* data, size_t size);
void Sha256End(Sha256* s, uint8_t digest[kSha256Size]);

// A key for HMAC-SHA-256: the states after the key xor ipad and xor opad.
struct HmacKey {
    Sha256 inner;
    Sha256 outer;
};

// Keys longer than a block are hashed first (RFC 2104).
void HmacSetKey(HmacKey* key, const uint8_t* secret, size_t size);
// The first `size` bytes (1 to 32) of HMAC-SHA-256(key, data).
void HmacSha256(const HmacKey& key, const uint8_t* data, size_t dataSize, uint8_t* mac, int size);

// Compares two byte strings in a time that does not depend on where they differ.
bool SameSecretBytes(const uint8_t* a, const uint8_t* b, int size);

// Overwrites a secret so that the compiler cannot leave the stores out.
void WipeSecret(void* secret, size_t size);

#endif
