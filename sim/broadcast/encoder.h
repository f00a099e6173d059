// The broadcast side of a packet: builds the 41-byte packet a station sends
// for one record (the inverse of the receiver's decoding), on its own code
// so that a mistake in one cannot hide the same mistake in the other.
//
// Layout: byte 0 the marker 0xDF; byte 1 the flag nibble and byte 2 the
// class nibble, Hamming 8/4 coded; then one Hamming-coded byte per number
// nibble, least significant first; then, as the flags say, the aux byte
// (flag 2), the segment byte (flag 4) and the length byte (flag 8: bits 0-5
// the explicit length, bit 7 segmented); the payload up to byte 38, filler
// after it; bytes 39-40 the CRC (x^16 + x^9 + x^7 + x^4 + 1) of everything
// after the aux byte through byte 38, low byte first.
#ifndef VXL_SIM_BROADCAST_ENCODER_H
#define VXL_SIM_BROADCAST_ENCODER_H

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/virtual_card.h"

namespace sim {

constexpr int kCheckOffset = 39; // the marker is sim::kMarker (sim/virtual_card.h)

// One record as a station sends it. The flag nibble follows from which of
// the optional bytes are present.
struct RecordSpec {
    uint8_t infoClass = 0;           // number of number nibbles, 0..7
    uint32_t number = 0;             // only the low infoClass nibbles are sent
    bool classHighBit = false;       // bit 3 of the class nibble
    std::optional<uint8_t> aux;      // flag 2
    std::optional<uint8_t> segment;  // flag 4
    std::optional<uint8_t> explicitLength; // flag 8; 0..63 (bit 6 of the byte via lengthBit6)
    bool segmented = false;          // bit 7 of the length byte
    bool lengthBit6 = false;         // an unused bit, set to test that it is ignored
    bool invalidFlag = false;        // flag 1: a packet every receiver rejects
    std::vector<uint8_t> payload;    // cut to the bytes that fit before the check value
    uint8_t filler = 0x20;           // after the payload, up to byte 38

    uint8_t Flags() const;
    // First payload byte position.
    int PayloadOffset() const;
    // Bytes available for the payload (39 - PayloadOffset()).
    int PayloadRoom() const;
};

// Hamming 8/4 codeword of a nibble (teletext, ETS 300 706).
uint8_t HammingEncode(uint8_t nibble);

// The check value, bit by bit as a polynomial division.
uint16_t Crc16(const uint8_t* bytes, size_t count);

Packet EncodeRecord(const RecordSpec& fields);

// Where the check value's span starts for this record (after the aux byte).
int ProtectedStart(const RecordSpec& fields);

} // namespace sim

#endif
