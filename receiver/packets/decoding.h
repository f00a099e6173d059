// The decoding of one packet and the history push, inline for record
// extraction's loop, which runs them for every packet examined
// (DecodePacket and PushHistory are the same as functions).
#ifndef VXL_RECEIVER_PACKETS_DECODING_H
#define VXL_RECEIVER_PACKETS_DECODING_H

#include <stdint.h>
#include <string.h>

#include "receiver/frame/state.h"
#include "receiver/packets/crc.h"
#include "receiver/packets/packets.h"

// The payload is copied as nine words from wherever it starts, so a packet
// decoded by DecodeInto has this many readable bytes after its own (their
// values do not matter): the payload starts at byte 13 at the latest.
constexpr int kDecodeSlack = 13 + kPayloadCapacity - kPacketSize;
static_assert(kPayloadCapacity == 36, "the payload is nine words");

// 36 bytes of ones, then 36 of zeros: the nine words from byte 36 - n on
// keep the first n bytes of a payload and clear the rest.
struct PayloadMask {
    uint8_t byte[2 * kPayloadCapacity];
};
constexpr PayloadMask BuildPayloadMask()
{
    PayloadMask m = {};
    for (int i = 0; i < kPayloadCapacity; ++i)
        m.byte[i] = 0xFF;
    return m;
}
inline constexpr PayloadMask kPayloadMask = BuildPayloadMask();

// Writes every byte of the record, the unused payload bytes with zeros (the
// zero after the payload among them): the record may be decoded into an
// entry that still holds an older one. 1, or 0 for a rejected packet.
// `packet` is followed by kDecodeSlack readable bytes.
inline int DecodeInto(const uint8_t* packet, InfoRecord* record)
{
    const uint8_t flags = HammingDecode(packet[kFlagByte]);
    const uint8_t classNibble = HammingDecode(packet[kClassByte]);
    if (flags == kHammingUncorrectable || classNibble == kHammingUncorrectable)
        return 0;
    if (flags & kFlagInvalid)
        return 0;
    const int digits = classNibble & kClassDigits;

    // Most significant digit last on the air. The table's "uncorrectable"
    // (16) is the one value with bit 4 set: or-ing the nibbles finds one.
    // Entered at the number's length and run through to its last nibble:
    // one jump, no loop count.
    uint32_t number = 0;
    unsigned uncorrectable = 0;
    switch (digits) {
#define VXL_NUMBER_NIBBLE(i)                                                                                          \
    case i + 1: {                                                                                                     \
        const uint8_t nibble = HammingDecode(packet[kNumberByte + i]);                                                \
        uncorrectable |= nibble;                                                                                      \
        number = number * 16 + nibble;                                                                                \
    }                                                                                                                 \
        [[fallthrough]];
        VXL_NUMBER_NIBBLE(6)
        VXL_NUMBER_NIBBLE(5)
        VXL_NUMBER_NIBBLE(4)
        VXL_NUMBER_NIBBLE(3)
        VXL_NUMBER_NIBBLE(2)
        VXL_NUMBER_NIBBLE(1)
        VXL_NUMBER_NIBBLE(0)
#undef VXL_NUMBER_NIBBLE
    default:
        break;
    }
    if (uncorrectable & kHammingUncorrectable)
        return 0;

    int pos = kNumberByte + digits;
    int32_t aux = -1;
    if (flags & kFlagAux)
        aux = packet[pos++];
    const int protectedStart = pos; // the aux byte lies outside the check
    int32_t segment = -1;
    if (flags & kFlagSegment)
        segment = packet[pos++];
    int32_t explicitLength = -1;
    uint8_t segmented = 0;
    if (flags & kFlagLength) {
        explicitLength = packet[pos] & kLengthBits;
        segmented = uint8_t(packet[pos] >> 7);
        ++pos;
    }

    // Accepted with at most one bit of the check value wrong.
    const unsigned wrong = unsigned(CrcRun(packet + protectedStart, kCheckByte - protectedStart) ^
                                    (packet[kCheckByte] | packet[kCheckByte + 1] << 8));
    if (wrong & (wrong - 1))
        return 0;

    // A length beyond the bytes before the check value is cut to what is
    // there; the record keeps the length as sent.
    const int available = kCheckByte - pos;
    int length = available;
    if (explicitLength >= 0 && explicitLength < available)
        length = explicitLength;

    record->Flags = flags;
    record->Class = uint8_t(digits);
    record->ClassHighBit = uint8_t((classNibble >> 3) & 1);
    record->Segmented = segmented;
    record->Number = number;
    record->Aux = aux;
    record->Segment = segment;
    record->ExplicitLength = explicitLength;
    record->PayloadLength = uint8_t(length);
    // Nine words, each masked: no loop on the length, no byte steps. On the
    // 32-bit x86 written out as a load, an and with the mask word in memory
    // and a store each: the compiler works each mask word's address out
    // afresh, twice the instructions.
    const uint8_t* from = packet + pos;
    const uint8_t* mask = kPayloadMask.byte + kPayloadCapacity - length;
#if defined(__i386__) && defined(__GNUC__)
    uint32_t word;
#define VXL_PAYLOAD_WORD(k)                                                                                           \
    "movl " #k "(%[from]), %[word]\n\t"                                                                              \
    "andl " #k "(%[mask]), %[word]\n\t"                                                                              \
    "movl %[word], " #k "(%[to])\n\t"
    __asm__(VXL_PAYLOAD_WORD(0) VXL_PAYLOAD_WORD(4) VXL_PAYLOAD_WORD(8) VXL_PAYLOAD_WORD(12) VXL_PAYLOAD_WORD(16)
                VXL_PAYLOAD_WORD(20) VXL_PAYLOAD_WORD(24) VXL_PAYLOAD_WORD(28) VXL_PAYLOAD_WORD(32)
            : [word] "=&r"(word), "=m"(*reinterpret_cast<uint8_t(*)[kPayloadCapacity]>(record->Payload))
            : [from] "r"(from), [mask] "r"(mask), [to] "r"(record->Payload),
              "m"(*reinterpret_cast<const uint8_t(*)[kPayloadCapacity]>(from)), "m"(kPayloadMask));
#undef VXL_PAYLOAD_WORD
#else
#pragma GCC unroll 9
    for (int k = 0; k < kPayloadCapacity; k += 4) {
        StoreWord(record->Payload + k, LoadWord(from + k) & LoadWord(mask + k));
    }
#endif
    return 1;
}

// The oldest entry becomes H1: what was H1 and H2 are H2 and H3 from now on.
inline int NewHistoryEntry()
{
    Lib.HistoryNewest = Lib.HistoryNewest == 0 ? 2 : Lib.HistoryNewest - 1;
    return Lib.HistoryNewest;
}

inline void PushIntoHistory(const uint8_t* packet)
{
    const int entry = NewHistoryEntry();
    memcpy(Lib.PacketHistory[entry], packet, kPacketSize);
    Lib.HistoryStaged[entry] = -1;
}

// The staged packet at `offset` as H1, left where it is staged.
inline void PushStagedIntoHistory(int offset) { Lib.HistoryStaged[NewHistoryEntry()] = int16_t(offset); }

// Copies the history's staged packets into the ring: before StagingBuffer
// changes.
inline void KeepHistory()
{
    for (int entry = 0; entry < 3; ++entry) {
        const int staged = Lib.HistoryStaged[entry];
        if (staged >= 0) {
            memcpy(Lib.PacketHistory[entry], Lib.StagingBuffer + staged, kPacketSize);
            Lib.HistoryStaged[entry] = -1;
        }
    }
}

#endif
