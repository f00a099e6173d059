// The relay's datagram (docs/lan.md has the byte table): what VxlRelay.exe
// sends and the network build of the library reads. All integers
// little-endian.
//
//   offset  size  field
//        0     4  magic "VXLR"
//        4     1  format version, 1
//        5     1  flags: bit value 1, a keyed check follows the packets
//        6     1  packet count n, 1 to 35
//        7     1  teletext magazine the relay's card receives
//        8     2  TV channel the relay's card is tuned to
//       10     2  relay start time: milliseconds (0 to 999)
//       12     4  relay start time: seconds since 1970-01-01 UTC
//       16     4  sequence number: 1 for the first datagram of a start, then +1
//       20  41*n  the packets, as the card handed them over, in the order read
//  20+41*n    16  keyed check (flag set): the first 16 bytes of
//                 HMAC-SHA-256(key, bytes 0 to 20+41*n-1)
//
// 35 packets with the check make 1,471 bytes: within 1,472, the payload of
// one Ethernet frame (1,500 bytes less the IP and UDP headers), so that no
// datagram is ever sent in fragments.
#ifndef VXL_RECEIVER_NET_DATAGRAM_H
#define VXL_RECEIVER_NET_DATAGRAM_H

#include <stdint.h>

#include "receiver/net/sha256.h"
#include "receiver/port/card_resources.h"

constexpr uint8_t kDatagramMagic[4] = {'V', 'X', 'L', 'R'};
constexpr uint8_t kDatagramVersion = 1;
constexpr uint8_t kDatagramKeyed = 1;
constexpr int kDatagramHeaderSize = 20;
constexpr int kDatagramCheckSize = 16;
constexpr int kDatagramMaxPackets = 35;
constexpr int kDatagramMaxSize = 1472;
constexpr int kDatagramMaxBytes = kDatagramHeaderSize + kDatagramMaxPackets * kPacketSize + kDatagramCheckSize;
static_assert(kDatagramMaxBytes == 1471 && kDatagramMaxBytes <= kDatagramMaxSize, "35 packets fit one frame");

// The default UDP port of relay and terminals.
constexpr int kRelayDefaultPort = 7060;

struct DatagramHeader {
    uint8_t flags = 0;
    uint8_t packets = 0;
    uint8_t magazine = 0;
    uint16_t channel = 0;
    uint16_t startMs = 0;
    uint32_t startSeconds = 0;
    uint32_t sequence = 0;
};

enum DatagramCheck {
    kDatagramGood = 0,
    kDatagramMalformed, // not one of ours: magic, version, count or length wrong
    kDatagramUnkeyed,   // a key is set, the datagram carries no check
    kDatagramForged,    // the keyed check fails
};

// Writes header and check around the packets already at data + 20: the
// datagram's size. With no key (nullptr) no check is added.
int SealDatagram(uint8_t* data, const DatagramHeader& header, const HmacKey* key);

// Reads the header and, with a key, checks the datagram against it.
DatagramCheck OpenDatagram(const uint8_t* data, int size, const HmacKey* key, DatagramHeader* header);

// Whether a relay's start (seconds, milliseconds) is later than another.
inline bool LaterStart(uint32_t seconds, uint16_t ms, uint32_t thanSeconds, uint16_t thanMs)
{
    return seconds != thanSeconds ? seconds > thanSeconds : ms > thanMs;
}

#endif
