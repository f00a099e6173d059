// The decoding of one packet and the history push, inline for record
// extraction's loop, which runs them for every packet examined.
#ifndef VXL_RECEIVER_PACKETS_DECODING_H
#define VXL_RECEIVER_PACKETS_DECODING_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "include/vxlrcv.h"
#include "receiver/core/arch.h"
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
// `packet` is followed by kDecodeSlack readable bytes. DecodeInto below is
// this on every build but the 32-bit x86 one.
inline int DecodeIntoPortable(const uint8_t* packet, InfoRecord* record)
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
    // Nine words, each masked: no loop on the length, no byte steps.
    const uint8_t* from = packet + pos;
    const uint8_t* mask = kPayloadMask.byte + kPayloadCapacity - length;
#pragma GCC unroll 9
    for (int k = 0; k < kPayloadCapacity; k += 4) {
        StoreWord(record->Payload + k, LoadWord(from + k) & LoadWord(mask + k));
    }
    return 1;
}

// The same on the 32-bit x86, in assembly where the compiler's code is
// long: under the Pentium tuning, with the i386's few registers, it widened
// every byte by two instructions and kept half the fields on the stack. A
// rejected packet may leave the record partly written (what extraction
// decodes into is a free entry; a record counts only once accepted).
//
// The header: the flag and class nibbles (one table load each, both tested
// at once for the uncorrectable 16 and the flag nibble's never-set bit),
// the number's nibbles by one jump into a run of written-out steps entered
// at its length (as the C++ switch), the optional bytes through a pointer
// that moves on past each; the fields are stored as they are found, the
// payload's length last. Then the check value and the payload's nine
// masked words, each a load, an and with the mask word and a store.
inline int DecodeInto(const uint8_t* packet, InfoRecord* record)
{
#if VXL_I386_ASM
    static_assert(offsetof(InfoRecord, Flags) == 0 && offsetof(InfoRecord, Class) == 1 &&
                      offsetof(InfoRecord, ClassHighBit) == 2 && offsetof(InfoRecord, Segmented) == 3 &&
                      offsetof(InfoRecord, Number) == 4 && offsetof(InfoRecord, Aux) == 8 &&
                      offsetof(InfoRecord, Segment) == 12 && offsetof(InfoRecord, ExplicitLength) == 16 &&
                      offsetof(InfoRecord, PayloadLength) == 20 && offsetof(InfoRecord, Payload) == 21,
                  "the offsets the assembly stores at");
    static_assert(kFlagByte == 1 && kClassByte == 2 && kNumberByte == 3 && kCheckByte == 39 &&
                      kFlagInvalid == 1 && kFlagAux == 2 && kFlagSegment == 4 && kFlagLength == 8 &&
                      kHammingUncorrectable == 16 && kLengthBits == 0x3F,
                  "the positions and bits the assembly tests");
    int32_t length;            // the payload's length, or -1: rejected
    const uint8_t* from;       // where the payload starts
    const uint8_t* protect;    // where the check value's span starts
    uint32_t scratch;
#define VXL_NUMBER_STEP(i)                                                                                            \
    "movzbl 3+" #i "(%[p]), %[len]\n\t"                                                                               \
    "movzbl %c[h](%[len]), %[len]\n\t"                                                                                \
    "orl    %[len], %[prot]\n\t"                                                                                      \
    "shll   $4, %[num]\n\t"                                                                                           \
    "orl    %[len], %[num]\n"
    __asm__(
        "movzbl 1(%[p]), %[len]\n\t"
        "movzbl 2(%[p]), %[from]\n\t"
        "movzbl %c[h](%[len]), %[len]\n\t"      // the flag nibble
        "movzbl %c[h](%[from]), %[from]\n\t"    // the class nibble
        "testb  $0x11, %b[len]\n\t"             // uncorrectable, or the never-set flag
        "jnz    8f\n\t"
        "testb  $0x10, %b[from]\n\t"
        "jnz    8f\n\t"
        "movb   %b[len], (%[r])\n\t"            // Flags
        "movl   %[from], %[num]\n\t"
        "andl   $7, %[from]\n\t"                // the number's digits
        "shrl   $3, %[num]\n\t"
        "movb   %b[from], 1(%[r])\n\t"          // Class
        "movb   %b[num], 2(%[r])\n\t"           // ClassHighBit
        "xorl   %[num], %[num]\n\t"
        "xorl   %[prot], %[prot]\n\t"           // the nibbles or-ed: bit 4 for an uncorrectable one
        "jmp    *9f(,%[from],4)\n\t"
        ".p2align 2\n"
        "9:\n\t"
        ".long  20f, 21f, 22f, 23f, 24f, 25f, 26f, 27f\n"
        "27:\n\t" VXL_NUMBER_STEP(6)
        "26:\n\t" VXL_NUMBER_STEP(5)
        "25:\n\t" VXL_NUMBER_STEP(4)
        "24:\n\t" VXL_NUMBER_STEP(3)
        "23:\n\t" VXL_NUMBER_STEP(2)
        "22:\n\t" VXL_NUMBER_STEP(1)
        "21:\n\t" VXL_NUMBER_STEP(0)
        "20:\n\t"
        "testl  $0x10, %[prot]\n\t"
        "jnz    8f\n\t"
        "movl   %[num], 4(%[r])\n\t"            // Number
        "leal   3(%[p],%[from]), %[from]\n\t"   // the byte after the number
        "movl   $-1, %[num]\n\t"
        "testb  $2, (%[r])\n\t"
        "jz     1f\n\t"
        "movzbl (%[from]), %[num]\n\t"
        "incl   %[from]\n"
        "1:\n\t"
        "movl   %[num], 8(%[r])\n\t"            // Aux, outside the check value's span
        "movl   %[from], %[prot]\n\t"
        "movl   $-1, %[num]\n\t"
        "testb  $4, (%[r])\n\t"
        "jz     1f\n\t"
        "movzbl (%[from]), %[num]\n\t"
        "incl   %[from]\n"
        "1:\n\t"
        "movl   %[num], 12(%[r])\n\t"           // Segment
        "testb  $8, (%[r])\n\t"
        "jz     2f\n\t"
        "movzbl (%[from]), %[num]\n\t"
        "incl   %[from]\n\t"
        "movl   %[num], %[len]\n\t"
        "andl   $0x3F, %[num]\n\t"
        "shrl   $7, %[len]\n\t"
        "movl   %[num], 16(%[r])\n\t"           // ExplicitLength
        "movb   %b[len], 3(%[r])\n\t"           // Segmented
        "leal   39(%[p]), %[len]\n\t"
        "subl   %[from], %[len]\n\t"            // the bytes before the check value
        "cmpl   %[len], %[num]\n\t"
        "jae    3f\n\t"                         // a length beyond them is cut to them
        "movl   %[num], %[len]\n\t"
        "jmp    3f\n"
        "2:\n\t"
        "movl   $-1, 16(%[r])\n\t"
        "movb   $0, 3(%[r])\n\t"
        "leal   39(%[p]), %[len]\n\t"
        "subl   %[from], %[len]\n"
        "3:\n\t"
        "movb   %b[len], 20(%[r])\n\t"          // PayloadLength
        "jmp    4f\n"
        "8:\n\t"
        "movl   $-1, %[len]\n"
        "4:"
        : [len] "=&Q"(length), [from] "=&Q"(from), [num] "=&Q"(scratch), [prot] "=&r"(protect)
        : [p] "r"(packet), [r] "r"(record), [h] "i"(&kHammingTable)
        : "cc", "memory");
#undef VXL_NUMBER_STEP
    if (length < 0)
        return 0;
    // Accepted with at most one bit of the check value wrong.
    const int span = int(packet + kCheckByte - protect);
    const unsigned wrong = unsigned(CrcRun(protect, span) ^ (packet[kCheckByte] | packet[kCheckByte + 1] << 8));
    if (wrong & (wrong - 1))
        return 0;
    const uint8_t* mask = kPayloadMask.byte + kPayloadCapacity - length;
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
    return 1;
#else
    return DecodeIntoPortable(packet, record);
#endif
}

// The oldest entry becomes H1: what was H1 and H2 are H2 and H3 from now on.
inline int NewHistoryEntry()
{
    PacketRoom.HistoryNewest = PacketRoom.HistoryNewest == 0 ? 2 : PacketRoom.HistoryNewest - 1;
    return PacketRoom.HistoryNewest;
}

inline void PushIntoHistory(const uint8_t* packet)
{
    const int entry = NewHistoryEntry();
    memcpy(PacketRoom.PacketHistory[entry], packet, kPacketSize);
    PacketRoom.HistoryStaged[entry] = -1;
}

// The staged packet at `offset` as H1, left where it is staged.
inline void PushStagedIntoHistory(int offset) { PacketRoom.HistoryStaged[NewHistoryEntry()] = int16_t(offset); }

// Copies the history's staged packets into the ring: before StagingBuffer
// changes.
inline void KeepHistory()
{
    for (int entry = 0; entry < 3; ++entry) {
        const int staged = PacketRoom.HistoryStaged[entry];
        if (staged >= 0) {
            memcpy(PacketRoom.PacketHistory[entry], PacketRoom.StagingBuffer + staged, kPacketSize);
            PacketRoom.HistoryStaged[entry] = -1;
        }
    }
}

#endif
