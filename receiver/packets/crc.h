// The packet check value: a 16-bit CRC with the generator
// x^16 + x^9 + x^7 + x^4 + 1 (0x0291 without the leading term), register
// starting at 0, bits taken most significant first, no reflection and no
// final inversion.
//
// Table-driven, eight bytes per step ("slicing"): table k holds, for each
// byte value b, the remainder of b * x^(16 + 8k), the register's share of a
// byte followed by k more bytes. A step folds the register into the first
// two bytes and adds the eight bytes' shares. The tables are computed here
// from the generator; the one-byte form stays as the reference they are
// checked against.
#ifndef VXL_RECEIVER_PACKETS_CRC_H
#define VXL_RECEIVER_PACKETS_CRC_H

#include <stdint.h>

constexpr uint16_t kCrcGenerator = 0x0291;
constexpr int kCrcSlices = 8;

struct CrcTables {
    uint16_t entry[kCrcSlices][256];
};

// Remainder of the register shifted by one byte.
constexpr uint16_t CrcShift8(uint16_t reg)
{
    for (int bit = 0; bit < 8; ++bit)
        reg = (reg & 0x8000) ? uint16_t((reg << 1) ^ kCrcGenerator) : uint16_t(reg << 1);
    return reg;
}

constexpr CrcTables BuildCrcTables()
{
    CrcTables t = {};
    for (int b = 0; b < 256; ++b) {
        uint16_t reg = CrcShift8(uint16_t(b << 8)); // b * x^16
        t.entry[0][b] = reg;
        for (int k = 1; k < kCrcSlices; ++k) {
            reg = CrcShift8(reg);                   // one more byte of zeros
            t.entry[k][b] = reg;
        }
    }
    return t;
}

inline constexpr CrcTables kCrcTables = BuildCrcTables();

// One byte per step: the reference.
constexpr uint16_t CrcBytewise(const uint8_t* bytes, int count)
{
    uint16_t reg = 0;
    for (int i = 0; i < count; ++i)
        reg = uint16_t((reg << 8) ^ kCrcTables.entry[0][(reg >> 8) ^ bytes[i]]);
    return reg;
}

constexpr uint16_t CrcOf(const uint8_t* bytes, int count)
{
    const auto& t = kCrcTables.entry;
    uint16_t reg = 0;
    int i = 0;
    for (; i + kCrcSlices <= count; i += kCrcSlices)
        reg = uint16_t(t[7][(reg >> 8) ^ bytes[i]] ^ t[6][(reg & 0xFF) ^ bytes[i + 1]] ^
                       t[5][bytes[i + 2]] ^ t[4][bytes[i + 3]] ^ t[3][bytes[i + 4]] ^
                       t[2][bytes[i + 5]] ^ t[1][bytes[i + 6]] ^ t[0][bytes[i + 7]]);
    for (; i < count; ++i)
        reg = uint16_t((reg << 8) ^ t[0][(reg >> 8) ^ bytes[i]]);
    return reg;
}

// Worked by hand: x^16 = x^9 + x^7 + x^4 + 1; x^23 = x^7 * x^16
// = x^14 + x^11 + x^9 + x^4 + 1 after one reduction; x^24 = x * x^23.
static_assert(kCrcTables.entry[0][0x01] == 0x0291, "x^16");
static_assert(kCrcTables.entry[0][0x80] == 0x4A11, "x^23");
static_assert(kCrcTables.entry[1][0x01] == 0x9422, "x^24");

constexpr uint8_t kCrcAbc[3] = {'a', 'b', 'c'};
static_assert(CrcBytewise(kCrcAbc, 3) == 0xE98F, "check value of \"abc\"");
static_assert(CrcOf(kCrcAbc, 3) == 0xE98F, "check value of \"abc\"");

// "abcabc..." of every length up to a packet's protected span: the sliced
// steps agree with the byte steps whatever the remainder.
constexpr bool SlicesAgreeWithBytes()
{
    uint8_t m[39] = {};
    for (int i = 0; i < 39; ++i)
        m[i] = kCrcAbc[i % 3];
    for (int n = 0; n <= 39; ++n)
        if (CrcOf(m, n) != CrcBytewise(m, n))
            return false;
    return true;
}
static_assert(SlicesAgreeWithBytes(), "eight bytes per step");

#endif
