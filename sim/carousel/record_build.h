// The pieces both broadcasts build their records from: little-endian
// fields, a record with its explicit length, GBK text cut into parts.
#ifndef VXL_SIM_CAROUSEL_RECORD_BUILD_H
#define VXL_SIM_CAROUSEL_RECORD_BUILD_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/broadcast/encoder.h"

namespace sim::carousel {

// A 32-bit field, least significant byte first.
void PutU32(std::vector<uint8_t>& out, uint32_t v);
void PutBytes(std::vector<uint8_t>& out, const void* data, size_t n);

// A record of (number, class) whose explicit length is its payload's.
RecordSpec Record(uint8_t infoClass, uint32_t number, std::vector<uint8_t> payload);

// GBK text cut into parts of at most `room` bytes, never inside a
// two-byte character (lead bytes are 0x81 and above).
std::vector<std::vector<uint8_t>> SplitGbk(const std::string& text, size_t room);

// A text in parts, Segment = part number from 0, Segmented set in every part
// but, with markLast, the last: a notice (classes 4 and 5) marks its last
// part so that a receiver knows when it is complete; the long message of
// item (6, 2) keeps the mark in every part (the library withholds it).
void SegmentedText(std::vector<RecordSpec>& out, uint8_t infoClass, uint32_t number, const std::string& text,
                   bool markLast);

} // namespace sim::carousel

#endif
