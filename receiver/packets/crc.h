// The packet check value: a 16-bit CRC with the generator
// x^16 + x^9 + x^7 + x^4 + 1 (0x0291 without the leading term), register
// starting at 0, bits taken most significant first, no reflection and no
// final inversion. Table-driven, one lookup per byte; the table is computed
// here from the generator.
#ifndef VXL_RECEIVER_PACKETS_CRC_H
#define VXL_RECEIVER_PACKETS_CRC_H

#include <stdint.h>

constexpr uint16_t kCrcGenerator = 0x0291;

struct CrcTable {
    uint16_t entry[256];
};

constexpr CrcTable BuildCrcTable()
{
    CrcTable table = {};
    for (int b = 0; b < 256; ++b) {
        uint16_t reg = uint16_t(b << 8);
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x8000) ? uint16_t((reg << 1) ^ kCrcGenerator) : uint16_t(reg << 1);
        table.entry[b] = reg;
    }
    return table;
}

inline constexpr CrcTable kCrcTable = BuildCrcTable();

constexpr uint16_t CrcOf(const uint8_t* bytes, int count)
{
    uint16_t reg = 0;
    for (int i = 0; i < count; ++i)
        reg = uint16_t((reg << 8) ^ kCrcTable.entry[(reg >> 8) ^ bytes[i]]);
    return reg;
}

constexpr uint8_t kCrcAbc[3] = {'a', 'b', 'c'};
static_assert(CrcOf(kCrcAbc, 3) == 0xE98F, "check value of \"abc\"");

#endif
