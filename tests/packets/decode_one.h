// One packet decoded as record extraction decodes it (DecodeInto), from a
// copy with the room after its 41 bytes that the decoding may read: 1 and
// every byte of the record written, or 0 for a rejected packet.
#ifndef VXL_TESTS_PACKETS_DECODE_ONE_H
#define VXL_TESTS_PACKETS_DECODE_ONE_H

#include <cstdint>
#include <cstring>

#include "receiver/packets/decoding.h"

inline int DecodeOne(const uint8_t* packet, InfoRecord* record)
{
    uint8_t padded[kPacketSize + kDecodeSlack] = {};
    std::memcpy(padded, packet, kPacketSize);
    return DecodeInto(padded, record);
}

#endif
