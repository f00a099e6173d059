// The capture file: every packet the card handed over, with its arrival
// time (docs/capture-format.md). A 64-byte header, then fixed 49-byte
// records; all integers little-endian. Plain code over byte buffers, so the
// capture program (library style, no heap) and the host tools share it.
#ifndef VXL_CAPTURE_CAPTURE_FORMAT_H
#define VXL_CAPTURE_CAPTURE_FORMAT_H

#include <stdint.h>
#include <string.h>

constexpr uint8_t kCaptureMagic[8] = {'V', 'X', 'L', 'C', 'A', 'P', 0x1A, 0x00};
constexpr uint16_t kCaptureVersion = 1;
constexpr int kCaptureHeaderSize = 64;
constexpr int kCapturePacketSize = 41;
constexpr int kCaptureRecordSize = 8 + kCapturePacketSize; // time offset, packet

// Header flags.
constexpr uint32_t kCapturePolled = 1;              // read on a timer, not on the notification
constexpr uint32_t kCaptureInterruptOperation = 2;  // the card worked with interrupts

struct CaptureHeader {
    uint16_t version = kCaptureVersion;
    uint16_t headerSize = kCaptureHeaderSize;
    uint16_t recordSize = kCaptureRecordSize;
    uint16_t port = 0;        // card base port
    int32_t irq = 0;
    int32_t magazine = 0;
    int32_t region = 0;
    int32_t channel = 0;      // TV channel number
    int32_t cardKind = 0;     // the kind code detection wrote (0: no card answered)
    uint32_t flags = 0;
    uint64_t startUs = 0;     // capture start, microseconds since 1970-01-01 00:00 UTC
};

struct CaptureRecord {
    uint64_t offsetUs = 0;    // arrival, microseconds after the start
    uint8_t packet[kCapturePacketSize] = {};
};

// Field offsets in the header.
constexpr int kHdrMagic = 0, kHdrVersion = 8, kHdrHeaderSize = 10, kHdrRecordSize = 12, kHdrPort = 14,
              kHdrIrq = 16, kHdrMagazine = 20, kHdrRegion = 24, kHdrChannel = 28, kHdrCardKind = 32,
              kHdrFlags = 36, kHdrStart = 40; // 48..63 reserved, zero

inline void PutLe(uint8_t* at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

inline uint64_t GetLe(const uint8_t* at, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

inline void EncodeCaptureHeader(const CaptureHeader& h, uint8_t out[kCaptureHeaderSize])
{
    memset(out, 0, kCaptureHeaderSize);
    memcpy(out + kHdrMagic, kCaptureMagic, sizeof kCaptureMagic);
    PutLe(out + kHdrVersion, h.version, 2);
    PutLe(out + kHdrHeaderSize, h.headerSize, 2);
    PutLe(out + kHdrRecordSize, h.recordSize, 2);
    PutLe(out + kHdrPort, h.port, 2);
    PutLe(out + kHdrIrq, uint32_t(h.irq), 4);
    PutLe(out + kHdrMagazine, uint32_t(h.magazine), 4);
    PutLe(out + kHdrRegion, uint32_t(h.region), 4);
    PutLe(out + kHdrChannel, uint32_t(h.channel), 4);
    PutLe(out + kHdrCardKind, uint32_t(h.cardKind), 4);
    PutLe(out + kHdrFlags, h.flags, 4);
    PutLe(out + kHdrStart, h.startUs, 8);
}

inline void EncodeCaptureRecord(const CaptureRecord& r, uint8_t out[kCaptureRecordSize])
{
    PutLe(out, r.offsetUs, 8);
    memcpy(out + 8, r.packet, kCapturePacketSize);
}

inline void DecodeCaptureRecord(const uint8_t in[kCaptureRecordSize], CaptureRecord* r)
{
    r->offsetUs = GetLe(in, 8);
    memcpy(r->packet, in + 8, kCapturePacketSize);
}

enum class CaptureError {
    None,
    ShortHeader,  // fewer bytes than a header
    BadMagic,     // not a capture file
    BadVersion,   // a format version this reader does not know
    BadLayout,    // header or record size not the ones of the version
};

// Reads a header from the first `size` bytes of a file.
inline CaptureError DecodeCaptureHeader(const uint8_t* in, size_t size, CaptureHeader* h)
{
    if (size < sizeof kCaptureMagic || memcmp(in, kCaptureMagic, sizeof kCaptureMagic) != 0)
        return size < sizeof kCaptureMagic && memcmp(in, kCaptureMagic, size) == 0 ? CaptureError::ShortHeader
                                                                                  : CaptureError::BadMagic;
    if (size < kHdrVersion + 2)
        return CaptureError::ShortHeader;
    h->version = uint16_t(GetLe(in + kHdrVersion, 2));
    if (h->version != kCaptureVersion)
        return CaptureError::BadVersion;
    if (size < size_t(kCaptureHeaderSize))
        return CaptureError::ShortHeader;
    h->headerSize = uint16_t(GetLe(in + kHdrHeaderSize, 2));
    h->recordSize = uint16_t(GetLe(in + kHdrRecordSize, 2));
    if (h->headerSize != kCaptureHeaderSize || h->recordSize != kCaptureRecordSize)
        return CaptureError::BadLayout;
    h->port = uint16_t(GetLe(in + kHdrPort, 2));
    h->irq = int32_t(uint32_t(GetLe(in + kHdrIrq, 4)));
    h->magazine = int32_t(uint32_t(GetLe(in + kHdrMagazine, 4)));
    h->region = int32_t(uint32_t(GetLe(in + kHdrRegion, 4)));
    h->channel = int32_t(uint32_t(GetLe(in + kHdrChannel, 4)));
    h->cardKind = int32_t(uint32_t(GetLe(in + kHdrCardKind, 4)));
    h->flags = uint32_t(GetLe(in + kHdrFlags, 4));
    h->startUs = GetLe(in + kHdrStart, 8);
    return CaptureError::None;
}

#endif
