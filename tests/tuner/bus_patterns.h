// The tuner's bus patterns written out from the line rules, for tests:
// which bytes reach TunerPort for a three-wire word given as its bit string
// and for a two-wire message given as its bytes in send order.
#ifndef VXL_TESTS_TUNER_BUS_PATTERNS_H
#define VXL_TESTS_TUNER_BUS_PATTERNS_H

#include <cstdint>
#include <string>
#include <vector>

using Writes = std::vector<uint8_t>;

// 0x00, enable up (0x10), each bit as data set / clock up with enable high,
// then everything down.
inline Writes ThreeWirePattern(const std::string& bits)
{
    Writes w = {0x00, 0x10};
    for (char b : bits) {
        w.push_back(b == '1' ? 0x18 : 0x10);
        w.push_back(b == '1' ? 0x1C : 0x14);
    }
    w.push_back(0x00);
    return w;
}

inline std::string Bits(uint32_t value, int count)
{
    std::string s;
    for (int i = count - 1; i >= 0; --i)
        s += (value >> i) & 1 ? '1' : '0';
    return s;
}

// Start (data falls under a high clock), bytes MSB first, three writes a
// bit, an acknowledge clock after each byte, stop (data rises under a high
// clock).
inline Writes TwoWirePattern(const std::vector<uint8_t>& bytes)
{
    Writes w = {0x08, 0x0C, 0x04, 0x00};
    for (uint8_t byte : bytes) {
        for (int i = 7; i >= 0; --i) {
            bool one = (byte >> i) & 1;
            w.insert(w.end(), {uint8_t(one ? 0x08 : 0x00), uint8_t(one ? 0x0C : 0x04), uint8_t(one ? 0x08 : 0x00)});
        }
        w.insert(w.end(), {0x04, 0x00});
    }
    w.insert(w.end(), {0x00, 0x04, 0x0C, 0x08});
    return w;
}

#endif
