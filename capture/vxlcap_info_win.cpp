// vxlcap-info.exe: what a capture file holds, on the PC that made it
// (Windows 95/98, or under Wine). The Linux vxlcap-info's summary without
// the library's counts (examined, decoded, items: the Linux tool runs the
// receiver's core over the packets), and the hex text of packets=PATH.
//
//   vxlcap-info [--encoding gbk|utf8] FILE   summary
//   vxlcap-info --to-hex FILE [OUT]          one packet a line, its offset as "# +S"
//
// Plain C over MSVCRT.DLL's stdio, one static buffer of 512 records: a
// trading day's file costs no more memory than a minute's. The header's
// texts (code page 936 in the file) are written as RcvExample writes text:
// the GBK bytes as held on Windows 95/98, whose Chinese console shows them;
// UTF-8 on NT-family Windows and under Wine (a console gets them as
// UTF-16). --encoding chooses. A control character, a quote, a backslash or
// a byte that is no GBK character shows as \xNN, as in the Linux tool.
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
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "format/capture_format.h"
#include "receiver/packets/packet_marker.h"

namespace {

enum ExitCode { kOk = 0, kBadFile = 1, kUsage = 2, kCannotWrite = 3 };
constexpr int kBufferRecords = 512;
constexpr int kMaxGapsListed = 20;  // silences longer than kCaptureGapUs: the first ones listed

uint8_t buffer[kBufferRecords * kCaptureRecordSize];

int Usage()
{
    fputs("usage: vxlcap-info [--encoding gbk|utf8] FILE\n"
          "       vxlcap-info --to-hex FILE [OUT]\n",
          stderr);
    return kUsage;
}

// Opens the file and reads its header (format/capture_format.h's reader, as
// the Linux tool's); a message and 0 when it is no capture.
FILE* Open(const char* path, CaptureHeader* h)
{
    FILE* file = fopen(path, "rb");
    if (!file) {
        fprintf(stderr, "vxlcap-info: %s: cannot read %s\n", path, path);
        return nullptr;
    }
    size_t got = 0;
    const CaptureError e =
        ReadCaptureHeader([file](uint8_t* to, size_t size) { return fread(to, 1, size, file); }, h, &got);
    if (e == CaptureError::None)
        return file;
    char why[kCaptureErrorText];
    DescribeCaptureError(e, *h, got, why);
    fprintf(stderr, "vxlcap-info: %s: %s\n", path, ferror(file) ? "read error in the header" : why);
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

// What the summary counts, as the records come.
struct Counts {
    uint64_t repeats = 0, markerErrors = 0;
    uint64_t gapCount = 0, gapAt[kMaxGapsListed] = {}, gapLength[kMaxGapsListed] = {};
    uint64_t backward = 0, largestBack = 0, equal = 0;
    uint64_t damaged = 0, damagedRecord = 0, damagedFrom = 0, damagedAt = 0;
    StampClassifier stamps;
    uint8_t stored[kCapturePacketSize] = {};
    bool haveStored = false;
};

// One stamp's verdict into the counts (the Linux tool's, capture_summary.cpp).
void CountStamp(Counts* n, const StampVerdict& v)
{
    switch (v.kind) {
    case StampKind::Damaged:
        if (n->damaged++ == 0) {
            n->damagedRecord = v.record;
            n->damagedFrom = v.latestUs;
            n->damagedAt = v.stampUs;
        }
        break;
    case StampKind::Gap:
        if (n->gapCount < uint64_t(kMaxGapsListed)) {
            n->gapAt[n->gapCount] = v.stampUs;
            n->gapLength[n->gapCount] = v.stampUs - v.latestUs;
        }
        ++n->gapCount;
        break;
    case StampKind::Back:
        ++n->backward;
        if (v.previousUs - v.stampUs > n->largestBack)
            n->largestBack = v.previousUs - v.stampUs;
        break;
    case StampKind::Equal:
        ++n->equal;
        break;
    case StampKind::Rising:
        break;
    }
}

void CountRecord(Counts* n, const CaptureRecord& c)
{
    StampVerdict told[2];
    for (int i = 0, k = n->stamps.Take(c.offsetUs, told); i < k; ++i)
        CountStamp(n, told[i]);
    // The drain stores a packet with the marker unless it equals the one stored before.
    if (c.packet[0] != kPacketMarker) {
        ++n->markerErrors;
    } else if (n->haveStored && memcmp(n->stored, c.packet, kCapturePacketSize) == 0) {
        ++n->repeats;
    } else {
        memcpy(n->stored, c.packet, kCapturePacketSize);
        n->haveStored = true;
    }
}

// --- text ---------------------------------------------------------------------

// The texts' encoding: GBK bytes as held (true), or UTF-8.
bool gbkOutput = false;

// Windows 9x, not Wine: GetVersion's top bit marks the 9x family; Wine in
// Windows 98 mode sets it too, and is told apart by ntdll's wine_get_version
// (RcvExample decides alike).
bool DefaultsToGbk()
{
    if (!(GetVersion() & 0x80000000u))
        return false;
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return !(ntdll && GetProcAddress(ntdll, "wine_get_version"));
}

// UTF-16 units as UTF-8, by hand: Windows 95 has no CP_UTF8.
size_t AddUtf8(char* out, const WCHAR* wide, int count)
{
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned c = unsigned(uint16_t(wide[i]));
        if (c < 0x80) {
            out[at++] = char(c);
        } else if (c < 0x800) {
            out[at++] = char(0xC0 | (c >> 6));
            out[at++] = char(0x80 | (c & 0x3F));
        } else {
            out[at++] = char(0xE0 | (c >> 12));
            out[at++] = char(0x80 | ((c >> 6) & 0x3F));
            out[at++] = char(0x80 | (c & 0x3F));
        }
    }
    return at;
}

// GBK's second byte: 40..7E or 80..FE.
bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// A header text (code page 936, NUL-terminated, at most 64 bytes) for the
// output: each GBK character as held or as UTF-8; a control character, a
// quote, a backslash or a byte that is no character as \xNN. `out` holds
// 4 bytes for each byte of the text, and the NUL.
void AddText(char* out, const char* text)
{
    size_t at = 0;
    for (size_t i = 0; text[i];) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        WCHAR wide[2];
        if (c < 0x80 && c >= 0x20 && c != 0x7F && c != '"' && c != '\\') {
            out[at++] = char(c);
            ++i;
        } else if (c >= 0x81 && c <= 0xFE && IsGbkTrail(static_cast<unsigned char>(text[i + 1])) &&
                   (gbkOutput || MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, text + i, 2, wide, 2) == 1)) {
            // As held on Windows 9x (the bytes' shape decides, no conversion
            // asked of the system); otherwise as the system converts it.
            if (gbkOutput) {
                out[at++] = text[i];
                out[at++] = text[i + 1];
            } else {
                at += AddUtf8(out + at, wide, 1);
            }
            i += 2;
        } else {
            at += size_t(sprintf(out + at, "\\x%02X", c));
            ++i;
        }
    }
    out[at] = 0;
}

// A line of standard output. In UTF-8 on a console, as UTF-16, which a
// console shows whatever its code page (on Windows 9x WriteConsoleW is a
// stub that fails, and the bytes go out as they are).
void PutLine(const char* line)
{
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0, done = 0;
    static WCHAR wide[1024];
    if (!gbkOutput && GetConsoleMode(h, &mode)) {
        // The line is UTF-8 here: back to UTF-16 by hand (no CP_UTF8 on Windows 95).
        int n = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(line); *p && n < 1022;) {
            unsigned c = *p++;
            if (c >= 0xE0 && p[0] && p[1]) {
                c = ((c & 0x0F) << 12) | ((p[0] & 0x3Fu) << 6) | (p[1] & 0x3Fu);
                p += 2;
            } else if (c >= 0xC0 && p[0]) {
                c = ((c & 0x1F) << 6) | (p[0] & 0x3Fu);
                p += 1;
            }
            wide[n++] = WCHAR(c);
        }
        wide[n++] = L'\n';
        fflush(stdout);
        if (WriteConsoleW(h, wide, DWORD(n), &done, nullptr))
            return;
    }
    printf("%s\n", line);
}

// --- the summary ----------------------------------------------------------------

void PrintHeader(const char* path, const CaptureHeader& h)
{
    printf("%s: format version %u.%u; card kind code %X at port %X, interrupt line %d, channel %d, magazine %d, "
           "region %d; %s%s\n",
           path, h.version, h.minor, unsigned(h.cardKind), h.port, int(h.irq), int(h.channel), int(h.magazine),
           int(h.region), (h.flags & kCapturePolled) ? "polled" : "on the driver's notification",
           (h.flags & kCaptureInterruptOperation) ? ", interrupt operation" : "");
    if (h.minor < 1)
        return;
    const char* clock = h.clock == kClockPerformanceCounter ? "performance counter"
                        : h.clock == kClockTickCount        ? "tick count"
                                                            : "unknown clock";
    char zone[16] = "unknown";
    if (h.timeZoneMinutes != kTimeZoneUnknown) {
        const int m = h.timeZoneMinutes < 0 ? -h.timeZoneMinutes : h.timeZoneMinutes;
        sprintf(zone, "UTC%c%02d:%02d", h.timeZoneMinutes < 0 ? '-' : '+', m / 60, m % 60);
    }
    static char station[4 * kCaptureTextSize + 1], place[4 * kCaptureTextSize + 1];
    static char program[4 * kCaptureProgramSize + 1], system[4 * kCaptureSystemSize + 1];
    AddText(station, h.station);
    AddText(place, h.place);
    AddText(program, h.program[0] ? h.program : "?");
    AddText(system, h.system[0] ? h.system : "?");
    static char line[1024];
    sprintf(line, "station \"%s\", place \"%s\"; written by %s on %s; time zone %s; %s, resolution %u ns", station,
            place, program, system, zone, clock, unsigned(h.resolutionNs));
    PutLine(line);
}

void PrintTimes(const CaptureHeader& h, const Counts& n, uint64_t packets)
{
    const uint64_t seconds = h.startUs / 1000000, last = n.stamps.LatestUs();
    int year;
    unsigned month, day;
    CivilDate(int64_t(seconds / 86400), &year, &month, &day);
    const unsigned ofDay = unsigned(seconds % 86400);
    printf("start %04d-%02u-%02u %02u:%02u:%02u.%03u UTC, duration %.3f s\n", year, month, day, ofDay / 3600,
           ofDay / 60 % 60, ofDay % 60, unsigned(h.startUs % 1000000 / 1000), double(last) / 1e6);
    printf("packets %I64u (%.1f/s), repeats %I64u, marker errors %I64u\n", packets,
           last > 0 ? double(packets) * 1e6 / double(last) : 0.0, n.repeats, n.markerErrors);
    if (n.gapCount == 0)
        puts("gaps longer than 1 s: none");
    for (uint64_t i = 0; i < n.gapCount && i < uint64_t(kMaxGapsListed); ++i)
        printf("gap of %.3f s before %.3f s\n", double(n.gapLength[i]) / 1e6, double(n.gapAt[i]) / 1e6);
    if (n.gapCount > uint64_t(kMaxGapsListed))
        printf("... %I64u gaps longer than 1 s in all\n", n.gapCount);
    if (n.backward == 0 && n.equal == 0)
        puts("time stamps: rising");
    else
        printf("time stamps: %I64u steps back (largest %.6f s), %I64u equal to the one before\n", n.backward,
               double(n.largestBack) / 1e6, n.equal);
    if (n.damaged)
        printf("damaged time stamps (ahead of the stamps on both sides, or more than a day ahead): %I64u, the first "
               "at record %I64u: %I64u.%06u s after %I64u.%06u s (not in the duration, no gap; the replay plays each "
               "one TV line after the packet before)\n",
               n.damaged, n.damagedRecord, n.damagedAt / 1000000, unsigned(n.damagedAt % 1000000),
               n.damagedFrom / 1000000, unsigned(n.damagedFrom % 1000000));
}

void PrintEnd(const CaptureHeader& h, const Reading& r)
{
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
}

Counts counts; // 400 bytes of gaps and the classifier: static, as the buffer

int Summary(const char* path)
{
    CaptureHeader h;
    FILE* file = Open(path, &h);
    if (!file)
        return kBadFile;
    Reading r;
    ReadRecords(file, &r, [](const CaptureRecord& c) { CountRecord(&counts, c); });
    fclose(file);
    StampVerdict last[1];
    if (counts.stamps.Finish(last))
        CountStamp(&counts, last[0]);
    PrintHeader(path, h);
    PrintTimes(h, counts, r.packets);
    PrintEnd(h, r);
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
    gbkOutput = DefaultsToGbk();
    if (argc == 4 && strcmp(argv[1], "--encoding") == 0 &&
        (strcmp(argv[2], "gbk") == 0 || strcmp(argv[2], "utf8") == 0)) {
        gbkOutput = strcmp(argv[2], "gbk") == 0;
        argv += 2;
        argc -= 2;
    }
    if (argc == 2 && argv[1][0] != '-')
        return Summary(argv[1]);
    if ((argc == 3 || argc == 4) && strcmp(argv[1], "--to-hex") == 0)
        return ToHex(argv[2], argc == 4 ? argv[3] : nullptr);
    return Usage();
}
