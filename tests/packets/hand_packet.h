// Packets written out by hand: the given head bytes, zeros, then "abc" at
// bytes 36 to 38. Leading zero bytes leave the check register at 0, so a
// protected span of zeros ending in "abc" carries the check value 0xE98F
// (low byte first at bytes 39 and 40), whatever the head is.
#ifndef VXL_TESTS_PACKETS_HAND_PACKET_H
#define VXL_TESTS_PACKETS_HAND_PACKET_H

#include <cstdint>
#include <initializer_list>

#include "sim/virtual_card.h"

inline sim::Packet HandPacket(std::initializer_list<uint8_t> head)
{
    sim::Packet p{};
    size_t i = 0;
    for (uint8_t b : head)
        p[i++] = b;
    p[36] = 'a';
    p[37] = 'b';
    p[38] = 'c';
    p[39] = 0x8F;
    p[40] = 0xE9;
    return p;
}

#endif
