// Records of the broadcast's items built for the tests of the kit's
// vxlquote.h and of the quote terminal's market: an item, its Segment and
// its payload, as a card delivers them.
#ifndef TESTS_EXAMPLES_QUOTE_RECORDS_H
#define TESTS_EXAMPLES_QUOTE_RECORDS_H

#include "vxlrcv.h"

#include <cstring>
#include <vector>

inline InfoRecord Record(vxl_u32 number, vxl_u8 infoClass, int segment, const std::vector<vxl_u8>& payload)
{
    InfoRecord r{};
    r.Number = number;
    r.Class = infoClass;
    r.Segment = segment;
    r.Flags = VXL_FLAG_SEGMENT | VXL_FLAG_LENGTH;
    r.PayloadLength = vxl_u8(payload.size());
    r.ExplicitLength = int(payload.size());
    if (!payload.empty())
        std::memcpy(r.Payload, payload.data(), payload.size());
    return r;
}

// A 32-bit little-endian value at the payload's end.
inline void Put32(std::vector<vxl_u8>& p, vxl_u32 v)
{
    for (int i = 0; i < 4; ++i)
        p.push_back(vxl_u8(v >> (8 * i)));
}

#endif // TESTS_EXAMPLES_QUOTE_RECORDS_H
