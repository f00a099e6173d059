// The capture file: every packet the card handed over, with its arrival
// time (docs/capture-format.md). A header (64 bytes in version 1.0, 256 in
// 1.1), then fixed 49-byte records; all integers little-endian. Plain code
// over byte buffers, so the capture program (library style, no heap) and
// the host tools share it.
#ifndef VXL_FORMAT_CAPTURE_FORMAT_H
#define VXL_FORMAT_CAPTURE_FORMAT_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

constexpr uint8_t kCaptureMagic[8] = {'V', 'X', 'L', 'C', 'A', 'P', 0x1A, 0x00};
// Version major.minor: a reader refuses another major; it reads any minor of
// its major, taking the fields it knows and skipping the rest of the header
// by the header-size field. A minor only ever adds fields.
constexpr uint16_t kCaptureVersion = 1;
constexpr uint16_t kCaptureMinor = 1;      // the minor written
constexpr int kCaptureHeaderSize10 = 64;   // the header of version 1.0
constexpr int kCaptureHeaderSize = 256;    // the header of version 1.1, as written
constexpr int kCapturePacketSize = 41;
constexpr int kCaptureRecordSize = 8 + kCapturePacketSize; // time offset, packet

// Header flags.
constexpr uint32_t kCapturePolled = 1;              // read on a timer, not on the notification
constexpr uint32_t kCaptureInterruptOperation = 2;  // the card worked with interrupts

// The clock the time offsets come from (1.1).
constexpr uint8_t kClockUnknown = 0;
constexpr uint8_t kClockPerformanceCounter = 1;     // QueryPerformanceCounter
constexpr uint8_t kClockTickCount = 2;              // GetTickCount
constexpr int16_t kTimeZoneUnknown = -32768;

// Text fields of 1.1: NUL-padded, free text in code page 936.
constexpr int kCaptureProgramSize = 32, kCaptureSystemSize = 32, kCaptureTextSize = 64;

struct CaptureHeader {
    uint16_t version = kCaptureVersion;
    uint16_t minor = kCaptureMinor;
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
    // 1.1
    int16_t timeZoneMinutes = kTimeZoneUnknown; // local time minus UTC at the start
    uint8_t clock = kClockUnknown;
    uint32_t resolutionNs = 0;                  // of the time offsets' clock; 0: unknown
    char program[kCaptureProgramSize + 1] = {}; // name and version of the writer
    char system[kCaptureSystemSize + 1] = {};   // Windows version
    char station[kCaptureTextSize + 1] = {};    // the station received, as the user named it
    char place[kCaptureTextSize + 1] = {};      // where it was received
};

struct CaptureRecord {
    uint64_t offsetUs = 0;    // arrival, microseconds after the start
    uint8_t packet[kCapturePacketSize] = {};
};

// A record whose offset field holds all ones is not a packet but a control
// record; its byte 8 tells the kind. Readers skip kinds they do not know.
constexpr uint64_t kControlRecordOffset = ~uint64_t(0);
constexpr uint8_t kControlClosing = 1;
constexpr uint64_t kCountUnknown = ~uint64_t(0);

// The time stamps' two thresholds, for the replay and both summaries: a
// silence longer than kCaptureGapUs is a gap (listed; a stamp that far
// ahead of the latest is weighed against the next one, StampClassifier
// below); a stamp more than kDamagedStepUs after the latest is damage
// whatever follows (a trading day's capture lasts hours).
constexpr uint64_t kCaptureGapUs = 1000000;
constexpr uint64_t kDamagedStepUs = 86400ull * 1000000ull;

// The closing record: the writer's counts, written last at a clean end. A
// capture without one was cut off (power cut, killed program, full disk).
struct CaptureClosing {
    uint64_t packets = 0;                // packets read from the card (records written before this one)
    uint64_t cutShort = 0;               // packet reads that timed out part-way (not written)
    uint64_t fifoLost = kCountUnknown;   // packets the card's FIFO lost, where known
    uint64_t endUs = 0;                  // the end, microseconds after the start
};

// Field offsets in the header.
constexpr int kHdrMagic = 0, kHdrVersion = 8, kHdrHeaderSize = 10, kHdrRecordSize = 12, kHdrPort = 14,
              kHdrIrq = 16, kHdrMagazine = 20, kHdrRegion = 24, kHdrChannel = 28, kHdrCardKind = 32,
              kHdrFlags = 36, kHdrStart = 40,
              // 1.1 (zero in 1.0, where 48..63 are reserved)
              kHdrMinor = 48, kHdrTimeZone = 50, kHdrResolution = 52, kHdrClock = 56, // 57..63 reserved
              kHdrProgram = 64, kHdrSystem = 96, kHdrStation = 128, kHdrPlace = 192;
static_assert(kHdrPlace + kCaptureTextSize == kCaptureHeaderSize);
// Field offsets in the closing record.
constexpr int kCloseKind = 8, kClosePackets = 9, kCloseCutShort = 17, kCloseFifoLost = 25,
              kCloseEnd = 33; // 41..48 zero
static_assert(kCloseEnd + 8 <= kCaptureRecordSize);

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

inline void PutText(uint8_t* at, const char* text, int width)
{
    int i = 0;
    for (; i < width && text[i]; ++i)
        at[i] = uint8_t(text[i]);
    for (; i < width; ++i)
        at[i] = 0;
}

inline void GetText(const uint8_t* at, char* text, int width)
{
    int i = 0;
    for (; i < width && at[i]; ++i)
        text[i] = char(at[i]);
    text[i] = 0;
}

// The header as written: a 1.0 header is 64 bytes, any other `size` bytes.
inline void EncodeCaptureHeader(const CaptureHeader& h, uint8_t* out, int size = kCaptureHeaderSize)
{
    memset(out, 0, size_t(size));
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
    if (h.minor == 0 || size < kCaptureHeaderSize)
        return;
    PutLe(out + kHdrMinor, h.minor, 2);
    PutLe(out + kHdrTimeZone, uint16_t(h.timeZoneMinutes), 2);
    PutLe(out + kHdrResolution, h.resolutionNs, 4);
    out[kHdrClock] = h.clock;
    PutText(out + kHdrProgram, h.program, kCaptureProgramSize);
    PutText(out + kHdrSystem, h.system, kCaptureSystemSize);
    PutText(out + kHdrStation, h.station, kCaptureTextSize);
    PutText(out + kHdrPlace, h.place, kCaptureTextSize);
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

inline void EncodeCaptureClosing(const CaptureClosing& c, uint8_t out[kCaptureRecordSize])
{
    memset(out, 0, kCaptureRecordSize);
    PutLe(out, kControlRecordOffset, 8);
    out[kCloseKind] = kControlClosing;
    PutLe(out + kClosePackets, c.packets, 8);
    PutLe(out + kCloseCutShort, c.cutShort, 8);
    PutLe(out + kCloseFifoLost, c.fifoLost, 8);
    PutLe(out + kCloseEnd, c.endUs, 8);
}

inline void DecodeCaptureClosing(const uint8_t in[kCaptureRecordSize], CaptureClosing* c)
{
    c->packets = GetLe(in + kClosePackets, 8);
    c->cutShort = GetLe(in + kCloseCutShort, 8);
    c->fifoLost = GetLe(in + kCloseFifoLost, 8);
    c->endUs = GetLe(in + kCloseEnd, 8);
}

enum class CaptureError {
    None,
    ShortHeader,  // fewer bytes than the header
    BadMagic,     // not a capture file
    BadVersion,   // a major version this reader does not know
    BadLayout,    // header or record size that the version does not allow
};

// Reads a header from the first `size` bytes of a file, of which `in` holds
// the first min(size, kCaptureHeaderSize) (no field lies beyond them): the
// magic, then the version, then the sizes, each before anything after it.
// ShortHeader with h->headerSize set once the header's size is known (64
// until then).
inline CaptureError DecodeCaptureHeader(const uint8_t* in, size_t size, CaptureHeader* h)
{
    h->headerSize = kCaptureHeaderSize10;
    if (size < sizeof kCaptureMagic || memcmp(in, kCaptureMagic, sizeof kCaptureMagic) != 0)
        return size < sizeof kCaptureMagic && memcmp(in, kCaptureMagic, size) == 0 ? CaptureError::ShortHeader
                                                                                  : CaptureError::BadMagic;
    if (size < kHdrVersion + 2)
        return CaptureError::ShortHeader;
    h->version = uint16_t(GetLe(in + kHdrVersion, 2));
    if (h->version != kCaptureVersion)
        return CaptureError::BadVersion;
    if (size < size_t(kCaptureHeaderSize10))
        return CaptureError::ShortHeader;
    h->headerSize = uint16_t(GetLe(in + kHdrHeaderSize, 2));
    h->recordSize = uint16_t(GetLe(in + kHdrRecordSize, 2));
    h->minor = uint16_t(GetLe(in + kHdrMinor, 2));
    const int least = h->minor == 0 ? kCaptureHeaderSize10 : kCaptureHeaderSize;
    if (h->recordSize != kCaptureRecordSize || h->headerSize < least ||
        (h->minor == 0 && h->headerSize != kCaptureHeaderSize10))
        return CaptureError::BadLayout;
    if (size < h->headerSize)
        return CaptureError::ShortHeader;
    h->port = uint16_t(GetLe(in + kHdrPort, 2));
    h->irq = int32_t(uint32_t(GetLe(in + kHdrIrq, 4)));
    h->magazine = int32_t(uint32_t(GetLe(in + kHdrMagazine, 4)));
    h->region = int32_t(uint32_t(GetLe(in + kHdrRegion, 4)));
    h->channel = int32_t(uint32_t(GetLe(in + kHdrChannel, 4)));
    h->cardKind = int32_t(uint32_t(GetLe(in + kHdrCardKind, 4)));
    h->flags = uint32_t(GetLe(in + kHdrFlags, 4));
    h->startUs = GetLe(in + kHdrStart, 8);
    if (h->minor == 0) {
        h->timeZoneMinutes = kTimeZoneUnknown;
        h->clock = kClockUnknown;
        h->resolutionNs = 0;
        h->program[0] = h->system[0] = h->station[0] = h->place[0] = 0;
        return CaptureError::None;
    }
    h->timeZoneMinutes = int16_t(uint16_t(GetLe(in + kHdrTimeZone, 2)));
    h->resolutionNs = uint32_t(GetLe(in + kHdrResolution, 4));
    h->clock = in[kHdrClock];
    GetText(in + kHdrProgram, h->program, kCaptureProgramSize);
    GetText(in + kHdrSystem, h->system, kCaptureSystemSize);
    GetText(in + kHdrStation, h->station, kCaptureTextSize);
    GetText(in + kHdrPlace, h->place, kCaptureTextSize);
    return CaptureError::None;
}

// Reads and checks a header from the start of a file, for every reader of
// the format: `read(to, size)` returns up to `size` bytes, fewer only at the
// end of the file or on an error. The fixed 64 bytes first; then the rest of
// the header its size field gives, the fields past those this reader knows
// read and skipped, so that the file is left at the first record. *got: the
// header bytes the file held (all of them when None).
template <typename Read>
CaptureError ReadCaptureHeader(Read&& read, CaptureHeader* h, size_t* got)
{
    uint8_t head[kCaptureHeaderSize];
    *got = read(head, size_t(kCaptureHeaderSize10));
    CaptureError e = DecodeCaptureHeader(head, *got, h);
    if (e != CaptureError::ShortHeader || *got < size_t(kCaptureHeaderSize10))
        return e;
    // The fixed part is whole: the rest of a longer header.
    const size_t whole = h->headerSize, known = whole < sizeof head ? whole : sizeof head;
    size_t want = known - *got;
    size_t n = read(head + *got, want);
    *got += n;
    while (n == want && *got < whole) {
        uint8_t skipped[256];
        want = whole - *got < sizeof skipped ? whole - *got : sizeof skipped;
        n = read(skipped, want);
        *got += n;
    }
    return DecodeCaptureHeader(head, *got, h);
}

// The message for a header that cannot be used, as every tool gives it
// (`got`: the header bytes the file held). At most kCaptureErrorText bytes.
constexpr int kCaptureErrorText = 160;
inline void DescribeCaptureError(CaptureError error, const CaptureHeader& h, size_t got, char out[kCaptureErrorText])
{
    switch (error) {
    case CaptureError::None:
        out[0] = 0;
        return;
    case CaptureError::ShortHeader:
        sprintf(out, "truncated header: %u of %u bytes", unsigned(got), unsigned(h.headerSize));
        return;
    case CaptureError::BadMagic:
        strcpy(out, "not a capture file (wrong magic)");
        return;
    case CaptureError::BadVersion:
        sprintf(out, "capture format version %u is not supported (this reader knows %u)", unsigned(h.version),
                unsigned(kCaptureVersion));
        return;
    case CaptureError::BadLayout:
        sprintf(out, "bad header: header size %u, record size %u (version 1.%u has %s%d and %d)",
                unsigned(h.headerSize), unsigned(h.recordSize), unsigned(h.minor), h.minor == 0 ? "" : "at least ",
                h.minor == 0 ? kCaptureHeaderSize10 : kCaptureHeaderSize, kCaptureRecordSize);
        return;
    }
    strcpy(out, "unknown error");
}

// What a record's time stamp is, told against the stamps around it:
//   Rising   at or after the latest stamp before it, no gap
//   Equal    the stamp of the record before (rising apart from that)
//   Back     before the stamp of the record before
//   Gap      more than kCaptureGapUs after the latest stamp before it, and
//            the next stamp stays on the new time (a silence, a lunch break)
//   Damaged  ahead of its neighbours on both sides: more than kCaptureGapUs
//            after the latest stamp before it while the next one comes back
//            within kCaptureGapUs of that latest (one flipped bit, whichever),
//            or more than kDamagedStepUs after it whatever follows
// A damaged stamp is no stamp: neither the latest nor the one before for the
// records after it.
enum class StampKind : uint8_t { Rising, Equal, Back, Gap, Damaged };

struct StampVerdict {
    StampKind kind = StampKind::Rising;
    uint64_t record = 0;     // the record's number among those taken (1 for the first)
    uint64_t stampUs = 0;    // its stamp
    uint64_t latestUs = 0;   // the latest stamp before it (0 before the first)
    uint64_t previousUs = 0; // the stamp of the record before it that is no damage (0 before the first)
};

// Takes the stamps in record order and tells each one's kind, holding back
// the one record whose stamp is weighed against the next. No allocation: the
// capture program's style.
class StampClassifier {
public:
    // The next record's stamp; the verdicts now told, in record order, into
    // out[0..1]: none while this stamp is held, one, or two (the held
    // record's and this one's). Returns their count.
    int Take(uint64_t stampUs, StampVerdict out[2])
    {
        ++records_;
        int n = 0;
        if (held_) {
            held_ = false;
            const bool back = stampUs <= latestUs_ + kCaptureGapUs;
            out[n++] = Tell(heldRecord_, heldUs_, back ? StampKind::Damaged : StampKind::Gap);
        }
        if (stampUs > latestUs_ && stampUs - latestUs_ > kDamagedStepUs) {
            out[n++] = Tell(records_, stampUs, StampKind::Damaged);
        } else if (stampUs > latestUs_ + kCaptureGapUs) {
            held_ = true;
            heldRecord_ = records_;
            heldUs_ = stampUs;
        } else {
            out[n++] = Tell(records_, stampUs,
                            any_ && stampUs < previousUs_    ? StampKind::Back
                            : any_ && stampUs == previousUs_ ? StampKind::Equal
                                                             : StampKind::Rising);
        }
        return n;
    }

    // After the last record: the held record's verdict, if one is held (a
    // gap: nothing came back). Returns 0 or 1.
    int Finish(StampVerdict out[1])
    {
        if (!held_)
            return 0;
        held_ = false;
        out[0] = Tell(heldRecord_, heldUs_, StampKind::Gap);
        return 1;
    }

    bool Holding() const { return held_; }
    uint64_t LatestUs() const { return latestUs_; }

private:
    StampVerdict Tell(uint64_t record, uint64_t stampUs, StampKind kind)
    {
        StampVerdict v;
        v.kind = kind;
        v.record = record;
        v.stampUs = stampUs;
        v.latestUs = latestUs_;
        v.previousUs = previousUs_;
        if (kind != StampKind::Damaged) {
            if (stampUs > latestUs_)
                latestUs_ = stampUs;
            previousUs_ = stampUs;
            any_ = true;
        }
        return v;
    }

    uint64_t records_ = 0;
    uint64_t latestUs_ = 0, previousUs_ = 0;
    bool any_ = false;
    bool held_ = false;
    uint64_t heldRecord_ = 0, heldUs_ = 0;
};

#endif
