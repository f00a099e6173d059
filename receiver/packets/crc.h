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

// The same for the packet path at run time. On the 32-bit x86 the steps
// are written out in assembly: the compiler, tuned for the Pentium, widens
// each byte and each table entry by extra instructions (an `and` after a
// `movzbl`, 16-bit loads into a cleared register), three to five per byte
// where two do. The bytes ahead of the last multiple of eight come first,
// as one short step that the register (still 0) does not enter: entered
// by one jump at its length, each slot a byte load and a table xor. Then
// the steps of eight, the register folded into their first two bytes.
inline uint16_t CrcRun(const uint8_t* bytes, int count)
{
#if defined(__i386__) && defined(__GNUC__) && !defined(VXL_FORCE_PORTABLE)
    uint32_t reg;
    const uint8_t* at = bytes;
    int steps = count;
    int lead;
    uint32_t scratch;
    __asm__(
        "movl   %[steps], %[lead]\n\t"
        "andl   $7, %[lead]\n\t"
        "shrl   $3, %[steps]\n\t"
        "addl   %[lead], %[at]\n\t"        // the lead's slots read at[-7..-1]
        "xorl   %[reg], %[reg]\n\t"
        "jmp    *3f(,%[lead],4)\n\t"
        ".p2align 2\n"
        "3:\n\t"
        ".long  10f, 11f, 12f, 13f, 14f, 15f, 16f, 17f\n"
        "17:\n\t"
        "movzbl -7(%[at]), %[scratch]\n\t"
        "xorw   %c[t]+6*512(,%[scratch],2), %w[reg]\n"
        "16:\n\t"
        "movzbl -6(%[at]), %[scratch]\n\t"
        "xorw   %c[t]+5*512(,%[scratch],2), %w[reg]\n"
        "15:\n\t"
        "movzbl -5(%[at]), %[scratch]\n\t"
        "xorw   %c[t]+4*512(,%[scratch],2), %w[reg]\n"
        "14:\n\t"
        "movzbl -4(%[at]), %[scratch]\n\t"
        "xorw   %c[t]+3*512(,%[scratch],2), %w[reg]\n"
        "13:\n\t"
        "movzbl -3(%[at]), %[scratch]\n\t"
        "xorw   %c[t]+2*512(,%[scratch],2), %w[reg]\n"
        "12:\n\t"
        "movzbl -2(%[at]), %[scratch]\n\t"
        "xorw   %c[t]+1*512(,%[scratch],2), %w[reg]\n"
        "11:\n\t"
        "movzbl -1(%[at]), %[scratch]\n\t"
        "xorw   %c[t](,%[scratch],2), %w[reg]\n"
        "10:\n\t"
        "testl  %[steps], %[steps]\n\t"
        "jz     2f\n"
        "1:\n\t"
        "movzbl %h[reg], %[scratch]\n\t"   // the register's high byte meets byte 0,
        "movzbl %b[reg], %[lead]\n\t"      // its low byte byte 1
        "xorb   (%[at]), %b[scratch]\n\t"
        "xorb   1(%[at]), %b[lead]\n\t"
        "movzwl %c[t]+7*512(,%[scratch],2), %[reg]\n\t"
        "xorw   %c[t]+6*512(,%[lead],2), %w[reg]\n\t"
        "movzbl 2(%[at]), %[scratch]\n\t"
        "xorw   %c[t]+5*512(,%[scratch],2), %w[reg]\n\t"
        "movzbl 3(%[at]), %[scratch]\n\t"
        "xorw   %c[t]+4*512(,%[scratch],2), %w[reg]\n\t"
        "movzbl 4(%[at]), %[scratch]\n\t"
        "xorw   %c[t]+3*512(,%[scratch],2), %w[reg]\n\t"
        "movzbl 5(%[at]), %[scratch]\n\t"
        "xorw   %c[t]+2*512(,%[scratch],2), %w[reg]\n\t"
        "movzbl 6(%[at]), %[scratch]\n\t"
        "xorw   %c[t]+1*512(,%[scratch],2), %w[reg]\n\t"
        "movzbl 7(%[at]), %[scratch]\n\t"
        "xorw   %c[t](,%[scratch],2), %w[reg]\n\t"
        "addl   $8, %[at]\n\t"
        "decl   %[steps]\n\t"
        "jnz    1b\n"
        "2:"
        : [reg] "=&Q"(reg), [at] "+r"(at), [steps] "+r"(steps), [lead] "=&Q"(lead), [scratch] "=&Q"(scratch)
        : [t] "i"(&kCrcTables)
        : "cc", "memory"); // reads bytes[0..count) and the tables
    return uint16_t(reg);
#else
    return CrcOf(bytes, count);
#endif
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
