// A short record of one item for the InitRcv tests: six payload bytes, the
// first one telling the records apart.
#ifndef VXL_TESTS_CONFIG_SHORT_RECORD_H
#define VXL_TESTS_CONFIG_SHORT_RECORD_H

#include <cstdint>

#include "sim/broadcast/encoder.h"

inline sim::Packet ShortRecord(uint8_t infoClass, uint32_t number, char first)
{
    sim::RecordSpec fields;
    fields.infoClass = infoClass;
    fields.number = number;
    fields.payload = {uint8_t(first), '0', '0', '0', '0', '1'};
    return sim::EncodeRecord(fields);
}

#endif
