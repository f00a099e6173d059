// Hamming 8/4 decoding of the packet header, the teletext code of
// ETS 300 706 (section 8.2): bits 1, 3, 5 and 7 of a byte carry the data bits
// D1..D4, bits 0, 2, 4 and 6 the protection bits. A codeword, or a codeword
// with one bit flipped, decodes to its nibble; anything further away is
// uncorrectable.
#ifndef VXL_RECEIVER_PACKETS_HAMMING_H
#define VXL_RECEIVER_PACKETS_HAMMING_H

#include <stdint.h>

constexpr uint8_t kHammingUncorrectable = 16;

// The codewords of the nibbles 0 to 15.
inline constexpr uint8_t kHammingCodewords[16] = {
    0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
    0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA,
};

struct HammingTable {
    uint8_t nibble[256];
};

// Every byte at distance 0 or 1 from a codeword takes that codeword's value;
// the code's distance of 4 keeps these neighbourhoods apart.
constexpr HammingTable BuildHammingTable()
{
    HammingTable table = {};
    for (int b = 0; b < 256; ++b)
        table.nibble[b] = kHammingUncorrectable;
    for (int value = 0; value < 16; ++value) {
        const uint8_t word = kHammingCodewords[value];
        table.nibble[word] = uint8_t(value);
        for (int bit = 0; bit < 8; ++bit)
            table.nibble[uint8_t(word ^ (1 << bit))] = uint8_t(value);
    }
    return table;
}

inline constexpr HammingTable kHammingTable = BuildHammingTable();

constexpr uint8_t HammingDecode(uint8_t byte) { return kHammingTable.nibble[byte]; }

static_assert(HammingDecode(0x15) == 0 && HammingDecode(0xEA) == 15, "codewords decode to their nibble");
static_assert(HammingDecode(0x55) == 0, "0x15 with bit 6 flipped");
static_assert(HammingDecode(0x03) == 1, "0x02 with bit 0 flipped");
static_assert(HammingDecode(0x01) == kHammingUncorrectable, "no codeword within one bit of 0x01");

// The data bits of each codeword are the bits of its value (D1 in bit 1).
constexpr bool CodewordsCarryTheirValue()
{
    for (int v = 0; v < 16; ++v) {
        const uint8_t w = kHammingCodewords[v];
        const int data = ((w >> 1) & 1) | ((w >> 3) & 1) << 1 | ((w >> 5) & 1) << 2 | ((w >> 7) & 1) << 3;
        if (data != v)
            return false;
    }
    return true;
}
static_assert(CodewordsCarryTheirValue(), "codeword data bits");

// 16 codewords, each with 8 neighbours: 144 correctable bytes in all.
constexpr int CorrectableBytes()
{
    int n = 0;
    for (int b = 0; b < 256; ++b)
        n += kHammingTable.nibble[b] != kHammingUncorrectable;
    return n;
}
static_assert(CorrectableBytes() == 144, "neighbourhoods do not overlap");

#endif
