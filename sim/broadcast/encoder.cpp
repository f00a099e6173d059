#include "sim/broadcast/encoder.h"

#include <algorithm>

namespace sim {

namespace {
// Codewords of the nibbles 0..15 as the teletext standard lists them.
constexpr uint8_t kCodewords[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                                    0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};
constexpr uint16_t kGenerator = 0x0291; // x^16 + x^9 + x^7 + x^4 + 1 without x^16
} // namespace

uint8_t HammingEncode(uint8_t nibble) { return kCodewords[nibble & 15]; }

uint16_t Crc16(const uint8_t* bytes, size_t count)
{
    uint16_t reg = 0;
    for (size_t i = 0; i < count; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = (reg & 0x8000) != 0;
            const bool in = (bytes[i] >> bit) & 1;
            reg = uint16_t(reg << 1);
            if (top != in)
                reg ^= kGenerator;
        }
    }
    return reg;
}

uint8_t RecordSpec::Flags() const
{
    return uint8_t((invalidFlag ? 1 : 0) | (aux ? 2 : 0) | (segment ? 4 : 0) | (explicitLength ? 8 : 0));
}

int ProtectedStart(const RecordSpec& fields) { return 3 + (fields.infoClass & 7) + (fields.aux ? 1 : 0); }

int RecordSpec::PayloadOffset() const
{
    return ProtectedStart(*this) + (segment ? 1 : 0) + (explicitLength ? 1 : 0);
}

int RecordSpec::PayloadRoom() const { return kCheckOffset - PayloadOffset(); }

Packet EncodeRecord(const RecordSpec& fields)
{
    Packet p{};
    const int digits = fields.infoClass & 7;
    p[0] = kMarker;
    p[1] = HammingEncode(fields.Flags());
    p[2] = HammingEncode(uint8_t(digits | (fields.classHighBit ? 8 : 0)));
    int pos = 3;
    for (int i = 0; i < digits; ++i)
        p[pos++] = HammingEncode(uint8_t((fields.number >> (4 * i)) & 15));
    if (fields.aux)
        p[pos++] = *fields.aux;
    const int start = pos;
    if (fields.segment)
        p[pos++] = *fields.segment;
    if (fields.explicitLength)
        p[pos++] = uint8_t((*fields.explicitLength & 0x3F) | (fields.lengthBit6 ? 0x40 : 0) | (fields.segmented ? 0x80 : 0));
    const size_t room = size_t(kCheckOffset - pos);
    const size_t n = std::min(room, fields.payload.size());
    std::copy_n(fields.payload.begin(), n, p.begin() + pos);
    std::fill(p.begin() + pos + long(n), p.begin() + kCheckOffset, fields.filler);
    const uint16_t crc = Crc16(p.data() + start, size_t(kCheckOffset - start));
    p[39] = uint8_t(crc & 0xFF);
    p[40] = uint8_t(crc >> 8);
    return p;
}

} // namespace sim
