// Packet decoding: the Hamming-coded header, the optional bytes, the check
// value with its one-bit tolerance, and the repair of a rejected packet by a
// vote over the last three packets examined.

#include "include/vxlrcv.h"
#include "receiver/packets/decoding.h"
#include "receiver/packets/packets.h"

namespace {

// The number of nonzero bytes of a word: bit 7 of each byte of `high` is set
// where that byte of x is not zero; the four bits are then added up.
int NonzeroBytes(uint32_t x)
{
    uint32_t high = (((x & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | x) & 0x80808080u;
    high >>= 7;
    high += high >> 16;
    high += high >> 8;
    return int(high & 7);
}

// Repair is refused when the newest packet is this far from either older one.
constexpr int kRepairLimit = 5;

} // namespace

// Compares four bytes at a time and gives up as soon as either count has
// reached the limit. The vote is the bitwise majority of the three bytes
// throughout: where two of them agree, that is their value (H1 where it
// agrees with H2 or H3, else H2 where H2 and H3 agree), so one formula does
// for every case, four bytes at a time.
int RepairPacket(uint8_t* packet)
{
    const uint8_t* h1 = HistoryPacket(0);
    const uint8_t* h2 = HistoryPacket(1);
    const uint8_t* h3 = HistoryPacket(2);
    int vsH2 = 0, vsH3 = 0;
    for (int i = 0; i < kPacketSize - 1; i += 4) {
        const uint32_t a = LoadWord(h1 + i), b = LoadWord(h2 + i), c = LoadWord(h3 + i);
        if (a != b)
            vsH2 += NonzeroBytes(a ^ b);
        if (a != c)
            vsH3 += NonzeroBytes(a ^ c);
        if (vsH2 >= kRepairLimit || vsH3 >= kRepairLimit)
            return 0;
    }
    vsH2 += h1[kPacketSize - 1] != h2[kPacketSize - 1];
    vsH3 += h1[kPacketSize - 1] != h3[kPacketSize - 1];
    if (vsH2 >= kRepairLimit || vsH3 >= kRepairLimit)
        return 0;
    for (int i = 0; i < kPacketSize - 1; i += 4) {
        const uint32_t a = LoadWord(h1 + i), b = LoadWord(h2 + i), c = LoadWord(h3 + i);
        const uint32_t vote = (a & (b | c)) | (b & c);
        StoreWord(packet + i, vote);
    }
    const uint8_t a = h1[kPacketSize - 1], b = h2[kPacketSize - 1], c = h3[kPacketSize - 1];
    packet[kPacketSize - 1] = uint8_t((a & (b | c)) | (b & c));
    return 1;
}
