// vxlcap-info.exe: what a capture file holds, on the PC that made it
// (Windows 95/98, or under Wine). The Linux vxlcap-info's summary without
// the library's counts (examined, decoded, items: the Linux tool runs the
// receiver's core over the packets), and the hex text of packets=PATH.
//
//   vxlcap-info FILE                  summary
//   vxlcap-info --to-hex FILE [OUT]   one packet a line, its offset as "# +S"
//
// Plain C over MSVCRT.DLL's stdio, one static buffer of 512 records: a
// trading day's file costs no more memory than a minute's. The header's
// texts are printed as the file holds them, in code page 936, which a
// Chinese Windows console shows as they were typed.
//
// Built as it ships, from the developer kit's directory (the start-up of
// examples/msvcrt_start.c in place of MinGW's):
//   i686-w64-mingw32-gcc -march=i486 -mtune=pentium -O2 -c examples/msvcrt_start.c
//   i686-w64-mingw32-g++ -march=i486 -mtune=pentium -O2 -fno-exceptions -fno-rtti
//       -fno-threadsafe-statics -D__USE_MINGW_ANSI_STDIO=0 -I tools/src tools/src/vxlcap_info_win.cpp
//       msvcrt_start.o -nostdlib -nostartfiles -lmsvcrt -lkernel32 -lgcc
//       -Wl,--major-subsystem-version,4,--minor-subsystem-version,0,--major-os-version,4,--minor-os-version,0
//       -s -o vxlcap-info.exe
// (one command line each; -lgcc for its 64-bit division helpers, which are i386 code.)
#include <stdio.h>
#include <string.h>

#include "format/capture_format.h"

namespace {

enum ExitCode { kOk = 0, kBadFile = 1, kUsage = 2, kCannotWrite = 3 };
constexpr int kBufferRecords = 512;
constexpr uint64_t kGapUs = 1000000; // silences longer than this are listed
constexpr int kMaxGapsListed = 20;
constexpr uint8_t kMarker = 0xDF;
// A step ahead longer than this is a damaged time stamp (as the replay takes it).
constexpr uint64_t kJumpUs = kDamagedStepUs;

uint8_t buffer[kBufferRecords * kCaptureRecordSize];

int Usage()
{
    fputs("usage: vxlcap-info FILE\n"
          "       vxlcap-info --to-hex FILE [OUT]\n",
          stderr);
    return kUsage;
}

// Opens the file and reads its header; a message and 0 when it is no capture.
FILE* Open(const char* path, CaptureHeader* h)
{
    FILE* file = fopen(path, "rb");
    if (!file) {
        fprintf(stderr, "vxlcap-info: %s: cannot read %s\n", path, path);
        return nullptr;
    }
    uint8_t head[kCaptureHeaderSize * 4];
    size_t got = fread(head, 1, kCaptureHeaderSize10, file);
    CaptureError e = DecodeCaptureHeader(head, got, h);
    if (e == CaptureError::ShortHeader && got == size_t(kCaptureHeaderSize10) && h->headerSize <= sizeof head) {
        got += fread(head + got, 1, h->headerSize - got, file);
        e = DecodeCaptureHeader(head, got, h);
    }
    if (e == CaptureError::ShortHeader && h->headerSize > sizeof head) {
        // A later minor's longer header: its fields past ours are skipped.
        got += fread(head + got, 1, sizeof head - got, file);
        if (got == sizeof head && fseek(file, long(h->headerSize), SEEK_SET) == 0)
            e = DecodeCaptureHeader(head, h->headerSize, h);
    }
    if (e == CaptureError::None)
        return file;
    fprintf(stderr, "vxlcap-info: %s: ", path);
    if (ferror(file))
        fputs("read error in the header\n", stderr);
    else if (e == CaptureError::ShortHeader)
        fprintf(stderr, "truncated header: %u of %u bytes\n", unsigned(got), unsigned(h->headerSize));
    else if (e == CaptureError::BadMagic)
        fputs("not a capture file (wrong magic)\n", stderr);
    else if (e == CaptureError::BadVersion)
        fprintf(stderr, "capture format version %u is not supported (this reader knows %u)\n", h->version,
                kCaptureVersion);
    else
        fprintf(stderr, "bad header: header size %u, record size %u (version 1.%u has %s and %d)\n", h->headerSize,
                h->recordSize, h->minor, h->minor == 0 ? "64" : "at least 256", kCaptureRecordSize);
    fclose(file);
    return nullptr;
}

// Reads records a buffer at a time; calls take(record) for each packet
// record up to the closing record, which it returns through *closing.
struct Reading {
    uint64_t packets = 0;
    unsigned tornBytes = 0;
    bool closed = false;
    CaptureClosing closing;
    uint64_t trailingBytes = 0;
    bool failed = false;
};

template <typename Take>
void ReadRecords(FILE* file, Reading* r, Take take)
{
    size_t held = 0;
    for (;;) {
        const size_t n = fread(buffer + held, 1, sizeof buffer - held, file);
        held += n;
        size_t at = 0;
        for (; held - at >= size_t(kCaptureRecordSize); at += kCaptureRecordSize) {
            const uint8_t* record = buffer + at;
            if (GetLe(record, 8) != kControlRecordOffset) {
                CaptureRecord c;
                DecodeCaptureRecord(record, &c);
                ++r->packets;
                take(c);
            } else if (record[kCloseKind] == kControlClosing) {
                DecodeCaptureClosing(record, &r->closing);
                r->closed = true;
                r->trailingBytes = held - at - kCaptureRecordSize;
                while ((held = fread(buffer, 1, sizeof buffer, file)) > 0)
                    r->trailingBytes += held;
                r->failed = ferror(file) != 0;
                return;
            }
        }
        memmove(buffer, buffer + at, held - at);
        held -= at;
        if (n == 0)
            break;
    }
    r->tornBytes = unsigned(held);
    r->failed = ferror(file) != 0;
}

// Days since 1970-01-01 as a civil date (the proleptic Gregorian calendar).
void CivilDate(int64_t days, int* year, unsigned* month, unsigned* day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    *month = shifted < 10 ? shifted + 3 : shifted - 9;
    *year = int(int64_t(yearOfEra) + era * 400 + (*month <= 2));
}

const char* Count(uint64_t n, char* text)
{
    if (n == kCountUnknown)
        return "unknown";
    sprintf(text, "%I64u", n);
    return text;
}

int Summary(const char* path)
{
    CaptureHeader h;
    FILE* file = Open(path, &h);
    if (!file)
        return kBadFile;
    uint64_t last = 0, previous = 0, repeats = 0, markerErrors = 0, gapCount = 0;
    uint64_t backward = 0, largestBack = 0, equal = 0;
    uint64_t jumps = 0, jumpRecord = 0, jumpFrom = 0, jumpTo = 0;
    uint64_t gapAt[kMaxGapsListed], gapLength[kMaxGapsListed];
    uint8_t stored[kCapturePacketSize];
    bool any = false, haveStored = false;
    Reading r;
    ReadRecords(file, &r, [&](const CaptureRecord& c) {
        // More than a day ahead: damage, not silence; no gap, not in the
        // duration, not the offset the next one steps from.
        if (c.offsetUs > last && c.offsetUs - last > kJumpUs) {
            if (jumps++ == 0) {
                jumpRecord = r.packets;
                jumpFrom = last;
                jumpTo = c.offsetUs;
            }
        } else {
            if (any && c.offsetUs < previous) {
                ++backward;
                if (previous - c.offsetUs > largestBack)
                    largestBack = previous - c.offsetUs;
            } else if (any && c.offsetUs == previous) {
                ++equal;
            }
            if (c.offsetUs > last + kGapUs) {
                if (gapCount < uint64_t(kMaxGapsListed)) {
                    gapAt[gapCount] = c.offsetUs;
                    gapLength[gapCount] = c.offsetUs - last;
                }
                ++gapCount;
            }
            if (c.offsetUs > last)
                last = c.offsetUs;
            previous = c.offsetUs;
            any = true;
        }
        // The drain stores a packet with the marker unless it equals the one stored before.
        if (c.packet[0] != kMarker) {
            ++markerErrors;
        } else if (haveStored && memcmp(stored, c.packet, kCapturePacketSize) == 0) {
            ++repeats;
        } else {
            memcpy(stored, c.packet, kCapturePacketSize);
            haveStored = true;
        }
    });
    fclose(file);

    printf("%s: format version %u.%u; card kind code %X at port %X, interrupt line %d, channel %d, magazine %d, "
           "region %d; %s%s\n",
           path, h.version, h.minor, unsigned(h.cardKind), h.port, int(h.irq), int(h.channel), int(h.magazine),
           int(h.region), (h.flags & kCapturePolled) ? "polled" : "on the driver's notification",
           (h.flags & kCaptureInterruptOperation) ? ", interrupt operation" : "");
    if (h.minor >= 1) {
        const char* clock = h.clock == kClockPerformanceCounter ? "performance counter"
                            : h.clock == kClockTickCount        ? "tick count"
                                                                : "unknown clock";
        char zone[16] = "unknown";
        if (h.timeZoneMinutes != kTimeZoneUnknown) {
            const int m = h.timeZoneMinutes < 0 ? -h.timeZoneMinutes : h.timeZoneMinutes;
            sprintf(zone, "UTC%c%02d:%02d", h.timeZoneMinutes < 0 ? '-' : '+', m / 60, m % 60);
        }
        printf("station \"%s\", place \"%s\"; written by %s on %s; time zone %s; %s, resolution %u ns\n", h.station,
               h.place, h.program[0] ? h.program : "?", h.system[0] ? h.system : "?", zone, clock,
               unsigned(h.resolutionNs));
    }
    const uint64_t seconds = h.startUs / 1000000;
    int year;
    unsigned month, day;
    CivilDate(int64_t(seconds / 86400), &year, &month, &day);
    const unsigned ofDay = unsigned(seconds % 86400);
    printf("start %04d-%02u-%02u %02u:%02u:%02u.%03u UTC, duration %.3f s\n", year, month, day, ofDay / 3600,
           ofDay / 60 % 60, ofDay % 60, unsigned(h.startUs % 1000000 / 1000), double(last) / 1e6);
    printf("packets %I64u (%.1f/s), repeats %I64u, marker errors %I64u\n", r.packets,
           last > 0 ? double(r.packets) * 1e6 / double(last) : 0.0, repeats, markerErrors);
    if (gapCount == 0)
        puts("gaps longer than 1 s: none");
    for (uint64_t i = 0; i < gapCount && i < uint64_t(kMaxGapsListed); ++i)
        printf("gap of %.3f s before %.3f s\n", double(gapLength[i]) / 1e6, double(gapAt[i]) / 1e6);
    if (gapCount > uint64_t(kMaxGapsListed))
        printf("... %I64u gaps longer than 1 s in all\n", gapCount);
    if (backward == 0 && equal == 0)
        puts("time stamps: rising");
    else
        printf("time stamps: %I64u steps back (largest %.6f s), %I64u equal to the one before\n", backward,
               double(largestBack) / 1e6, equal);
    if (jumps)
        printf("time stamps more than a day ahead (damaged): %I64u, the first at record %I64u: %I64u.%06u s after "
               "%I64u.%06u s (not in the duration, no gap; the replay plays each one TV line after the packet before)\n",
               jumps, jumpRecord, jumpTo / 1000000, unsigned(jumpTo % 1000000), jumpFrom / 1000000,
               unsigned(jumpFrom % 1000000));
    if (r.tornBytes)
        printf("torn last record: %u bytes ignored\n", r.tornBytes);
    if (r.failed)
        puts("read error: the summary ends at the last record read");
    if (r.closed) {
        char a[24], b[24], c[24];
        printf("closed cleanly at %.3f s: packets %s, cut short %s, lost in the card's FIFO %s\n",
               double(r.closing.endUs) / 1e6, Count(r.closing.packets, a), Count(r.closing.cutShort, b),
               Count(r.closing.fifoLost, c));
        if (r.closing.packets != r.packets)
            printf("warning: the closing record counts %s packets, the file holds %I64u\n", Count(r.closing.packets, a),
                   r.packets);
        if (r.trailingBytes)
            printf("warning: %I64u bytes after the closing record ignored\n", r.trailingBytes);
    } else if (h.minor >= 1) {
        puts("no closing record: the capture was cut off (killed, power cut or full disk)");
    }
    puts("(examined, decoded and items: vxlcap-info on Linux, which runs the receiver's core over the packets)");
    return r.failed ? kBadFile : kOk;
}

int ToHex(const char* path, const char* outPath)
{
    CaptureHeader h;
    FILE* file = Open(path, &h);
    if (!file)
        return kBadFile;
    FILE* out = outPath ? fopen(outPath, "wb") : stdout;
    if (!out) {
        fprintf(stderr, "vxlcap-info: cannot write %s\n", outPath);
        fclose(file);
        return kCannotWrite;
    }
    bool written = fputs("# capture: one packet a line, its offset in seconds after '# +'\n", out) >= 0;
    Reading r;
    ReadRecords(file, &r, [&](const CaptureRecord& c) {
        char line[41 * 3 + 40];
        int at = 0;
        for (int i = 0; i < kCapturePacketSize; ++i)
            at += sprintf(line + at, i ? " %02X" : "%02X", c.packet[i]);
        sprintf(line + at, "  # +%I64u.%06u\n", c.offsetUs / 1000000, unsigned(c.offsetUs % 1000000));
        written = fputs(line, out) >= 0 && written;
    });
    fclose(file);
    written = (outPath ? fclose(out) == 0 : fflush(out) == 0) && written;
    if (!written) {
        fprintf(stderr, "vxlcap-info: cannot write %s\n", outPath ? outPath : "the output");
        return kCannotWrite;
    }
    if (r.failed) {
        fprintf(stderr, "vxlcap-info: %s: read error after %I64u records\n", path, r.packets);
        return kBadFile;
    }
    return kOk;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && argv[1][0] != '-')
        return Summary(argv[1]);
    if ((argc == 3 || argc == 4) && strcmp(argv[1], "--to-hex") == 0)
        return ToHex(argv[2], argc == 4 ? argv[3] : nullptr);
    return Usage();
}
