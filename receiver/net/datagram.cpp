// The relay's datagram: sealing (the relay) and opening (the network build).
#include "receiver/net/datagram.h"

#include <string.h>

namespace {

inline void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void Put32(uint8_t* p, uint32_t v)
{
    Put16(p, uint16_t(v));
    Put16(p + 2, uint16_t(v >> 16));
}

inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Get32(const uint8_t* p) { return Get16(p) | uint32_t(Get16(p + 2)) << 16; }

} // namespace

int SealDatagram(uint8_t* data, const DatagramHeader& header, const HmacKey* key)
{
    memcpy(data, kDatagramMagic, 4);
    data[4] = kDatagramVersion;
    data[5] = key ? kDatagramKeyed : 0;
    data[6] = header.packets;
    data[7] = header.magazine;
    Put16(data + 8, header.channel);
    Put16(data + 10, header.startMs);
    Put32(data + 12, header.startSeconds);
    Put32(data + 16, header.sequence);
    int size = kDatagramHeaderSize + header.packets * kPacketSize;
    if (key) {
        HmacSha256(*key, data, size_t(size), data + size, kDatagramCheckSize);
        size += kDatagramCheckSize;
    }
    return size;
}

DatagramCheck OpenDatagram(const uint8_t* data, int size, const HmacKey* key, DatagramHeader* header)
{
    if (size < kDatagramHeaderSize || memcmp(data, kDatagramMagic, 4) != 0 || data[4] != kDatagramVersion)
        return kDatagramMalformed;
    header->flags = data[5];
    header->packets = data[6];
    header->magazine = data[7];
    header->channel = Get16(data + 8);
    header->startMs = Get16(data + 10);
    header->startSeconds = Get32(data + 12);
    header->sequence = Get32(data + 16);
    if ((header->flags & ~kDatagramKeyed) != 0 || header->packets == 0 || header->packets > kDatagramMaxPackets ||
        header->startMs > 999)
        return kDatagramMalformed;
    const int body = kDatagramHeaderSize + header->packets * kPacketSize;
    const int expected = body + ((header->flags & kDatagramKeyed) ? kDatagramCheckSize : 0);
    if (size != expected)
        return kDatagramMalformed;
    if (!key)
        return kDatagramGood;
    if (!(header->flags & kDatagramKeyed))
        return kDatagramUnkeyed;
    uint8_t mac[kDatagramCheckSize];
    HmacSha256(*key, data, size_t(body), mac, kDatagramCheckSize);
    return SameSecretBytes(mac, data + body, kDatagramCheckSize) ? kDatagramGood : kDatagramForged;
}
