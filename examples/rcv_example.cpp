// RcvExample: a small receiver application, written as an application
// developer writes one against VxlRcv.dll.
//
// It binds the library at run time (LoadLibraryA / GetProcAddress), creates
// a hidden top-level window for the driver's notification message (Windows
// 9x has no message-only windows), starts reception with InitRcv, and on
// every notification follows the library's calling pattern:
//
//     CtrlIntr(0); n = ReceiveInfo(); DataAcquisition(0 .. n-1); CtrlIntr(1);
//
// With --poll it reads on a timer instead: CtrlIntr(0) once when polling
// starts, ReceiveInfo / DataAcquisition on every tick, CtrlIntr(1) at the end.
//
// Every record is printed as it arrives, as a text line or (--json) as one
// JSON object per line; the notices of classes 4 and 5, which come in parts,
// are joined and printed once more, whole, when their last part arrives.
// The run ends after --seconds N, on Ctrl+C or when its output is closed
// (`RcvExample --json | head`), with a statistics line (on stderr when the
// output is closed). Errors are one line on stderr and a non-zero exit code.
//
// Text output: on Windows 9x (a Chinese Windows 98 console shows code page
// 936 as it is) the short messages' GBK bytes go out unchanged; on NT-family
// Windows and under Wine it is UTF-8. --encoding gbk|utf8 chooses; JSON is
// always UTF-8.
//
// Settings come from vxlrcv6.ini in the Windows directory, which InitRcv
// reads; this program reads a few keys of it only to explain problems.
// Those key names are GBK, so the program must be compiled with its string
// literals as GBK (-fexec-charset=GBK); it checks that it was and refuses to
// run otherwise.
//
// It is C++ without the C++ standard library, so that it needs nothing but
// the system and the C library of MSVCRT.DLL (examples/Makefile links it
// with the kit's own start-up, msvcrt_start.c): every text is built in a
// fixed buffer, every table has a fixed size, nothing is allocated.
#include <windows.h>

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define RCV_TEXT_FORMAT // Text::Format, on MSVCRT.DLL
#include "driver_reason.h"
#include "rcv_common.h"
#include "vxlquote.h"
#include "vxlrcv.h"

namespace {

using namespace rcv;

// --- options ----------------------------------------------------------------

enum class Encoding { Auto, Gbk, Utf8 };

struct Options {
    const char* library = "VxlRcv.dll";
    Encoding encoding = Encoding::Auto;
    double seconds = 0; // 0: until Ctrl+C
    bool json = false;
    bool raw = false; // quotation rows in hexadecimal, not decoded
    bool poll = false;
    UINT pollMs = 100;
};

void Usage()
{
    fputs("usage: RcvExample [--seconds N] [--json] [--raw] [--poll [MS]] [--library PATH] [--encoding gbk|utf8]\n"
          "  --seconds N     stop after N seconds (default: run until Ctrl+C)\n"
          "  --json          one JSON object per record (and one for the statistics)\n"
          "  --raw           quotation rows in hexadecimal instead of decoded\n"
          "  --poll [MS]     read on a timer every MS milliseconds (default 100)\n"
          "                  instead of on the driver's notification\n"
          "  --library PATH  the receiver library to load (default VxlRcv.dll)\n"
          "  --encoding E    text output as gbk (code page 936 bytes as received) or utf8;\n"
          "                  default gbk on Windows 9x, utf8 on NT-family Windows and Wine;\n"
          "                  JSON is always utf8\n",
          stderr);
}

// A number of seconds: digits with an optional decimal point ("5", "0.5",
// "12.25"); false for anything else. By hand: in C++, MinGW's headers send
// strtod to MinGW's own library, which this program does not link.
bool ParseSeconds(const char* s, double* value)
{
    double v = 0, scale = 0;
    bool digits = false;
    for (; *s; ++s) {
        if (*s == '.' && scale == 0) {
            scale = 1;
        } else if (*s >= '0' && *s <= '9') {
            digits = true;
            if (scale == 0) {
                v = v * 10 + (*s - '0');
            } else {
                scale /= 10;
                v += (*s - '0') * scale;
            }
        } else {
            return false;
        }
    }
    *value = v;
    return digits;
}

bool ParseOptions(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // The option's value, the next argument; null when there is none.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (strcmp(a, "--seconds") == 0) {
            if (!v)
                return false;
            ++i;
            if (!ParseSeconds(v, &o->seconds))
                return false;
        } else if (strcmp(a, "--json") == 0) {
            o->json = true;
        } else if (strcmp(a, "--raw") == 0) {
            o->raw = true;
        } else if (strcmp(a, "--poll") == 0) {
            o->poll = true;
            if (v && v[0] >= '0' && v[0] <= '9') {
                ++i;
                o->pollMs = static_cast<UINT>(strtoul(v, nullptr, 10));
                if (o->pollMs == 0)
                    return false;
            }
        } else if (strcmp(a, "--library") == 0) {
            if (!v)
                return false;
            ++i;
            o->library = v;
        } else if (strcmp(a, "--encoding") == 0) {
            if (!v)
                return false;
            ++i;
            if (strcmp(v, "gbk") == 0)
                o->encoding = Encoding::Gbk;
            else if (strcmp(v, "utf8") == 0)
                o->encoding = Encoding::Utf8;
            else
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The longest notice: parts 0 to 255 of up to 36 bytes each.
constexpr size_t kNoticeBytes = 256 * VXL_PAYLOAD_SIZE;
// The longest line: a notice in JSON, every byte of it escaped as \u00XX
// (a GBK byte becomes at most three bytes of UTF-8, a control character six
// bytes of JSON).
constexpr size_t kLineBytes = 6 * kNoticeBytes + 512;

// The output line being built (one at a time) and the text of a notice as
// UTF-8 (at most three bytes for each GBK byte).
char g_lineBytes[kLineBytes];
char g_noticeUtf8Bytes[3 * kNoticeBytes];

// --- output -----------------------------------------------------------------

// The text output's encoding: true for GBK bytes as they are, false for UTF-8.
bool g_gbkOutput = false;
// --raw: quotation rows in hexadecimal as received, not decoded.
bool g_rawQuotations = false;

// Windows 9x, not Wine: GetVersion's top bit marks the 9x family; Wine in
// Windows 98 mode sets it too, and is told apart by ntdll's wine_get_version.
bool DefaultsToGbk()
{
    if (!(GetVersion() & 0x80000000u))
        return false;
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return !(ntdll && GetProcAddress(ntdll, "wine_get_version"));
}

// UTF-16 for the console and from GBK: at most one unit per byte.
WCHAR g_wide[kLineBytes];

// Writes text in the output encoding. GBK bytes go out unchanged through
// WriteFile, which a Windows 9x console shows in its code page. UTF-8 reaches
// a real console as UTF-16 (WriteConsoleW shows Chinese whatever the
// console's code page; on Windows 9x it is a stub that fails, and then the
// bytes go out as they are); a pipe or file gets the UTF-8 bytes unchanged.
// Unbuffered, so that a reader sees each record at once. Returns false when
// the text could not be written (a closed pipe).
bool Emit(DWORD which, const char* text, size_t length)
{
    HANDLE h = GetStdHandle(which);
    DWORD mode = 0, done = 0;
    if (!g_gbkOutput && GetConsoleMode(h, &mode)) {
        int n = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), g_wide, kLineBytes);
        if (n > 0 && WriteConsoleW(h, g_wide, static_cast<DWORD>(n), &done, nullptr))
            return true;
    }
    return WriteFile(h, text, static_cast<DWORD>(length), &done, nullptr) != 0 && done == length;
}

// Set when standard output can no longer be written: the run then ends, and
// its statistics go to stderr.
bool g_outputClosed = false;

// Each writes `line` and a line end.
void Out(Text& line)
{
    line.Add('\n');
    if (!g_outputClosed && !Emit(STD_OUTPUT_HANDLE, line.Chars(), line.Length()))
        g_outputClosed = true;
}
void Err(Text& line)
{
    line.Add('\n');
    Emit(STD_ERROR_HANDLE, line.Chars(), line.Length());
}

// A one-line message on stderr, printf-style.
void ErrLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ErrLine(const char* format, ...)
{
    Buffer<1024> line;
    va_list args;
    va_start(args, format);
    line.text.FormatList(format, args);
    va_end(args);
    Err(line.text);
}

// UTF-16 to UTF-8, by hand: Windows 95 has no CP_UTF8.
void AddUtf8(Text& out, const WCHAR* wide, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = static_cast<uint16_t>(wide[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
            uint32_t low = static_cast<uint16_t>(wide[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c < 0x80) {
            out.Add(static_cast<char>(c));
        } else if (c < 0x800) {
            out.Add(static_cast<char>(0xC0 | (c >> 6)));
            out.Add(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.Add(static_cast<char>(0xE0 | (c >> 12)));
            out.Add(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.Add(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.Add(static_cast<char>(0xF0 | (c >> 18)));
            out.Add(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.Add(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.Add(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

// GBK (code page 936) bytes as UTF-8, through UTF-16.
void AddGbkAsUtf8(Text& out, const uint8_t* bytes, size_t count)
{
    if (count == 0)
        return;
    const char* s = reinterpret_cast<const char*>(bytes);
    int n = MultiByteToWideChar(936, 0, s, static_cast<int>(count), g_wide, kLineBytes);
    if (n > 0)
        AddUtf8(out, g_wide, static_cast<size_t>(n));
}

// GBK text for the output: unchanged for GBK output, else as UTF-8.
void AddOutputText(Text& out, const uint8_t* bytes, size_t count)
{
    if (g_gbkOutput)
        out.Add(reinterpret_cast<const char*>(bytes), count);
    else
        AddGbkAsUtf8(out, bytes, count);
}

void AddJsonString(Text& out, const char* utf8, size_t count)
{
    out.Add('"');
    for (size_t i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == '"' || c == '\\') {
            out.Add('\\');
            out.Add(static_cast<char>(c));
        } else if (c < 0x20) {
            out.Format("\\u%04x", c);
        } else {
            out.Add(static_cast<char>(c));
        }
    }
    out.Add('"');
}

// --- records ----------------------------------------------------------------

// An information item as the configuration file writes it: number in
// hexadecimal, class in decimal ("12,2" is the item (18, 2)).
struct ItemName : Buffer<24> {
    ItemName(uint32_t number, unsigned infoClass) { text.Format("%X,%u", number, infoClass); }
};

// Records whose payload is text (GBK) in the default broadcast: the short
// messages, items (0, 2) to (7, 2), and every record of classes 4 and 5
// (notices and the broadcast clock). The rest is shown in hexadecimal.
bool IsText(const InfoRecord& r) { return (r.Class == 2 && r.Number <= 7) || r.Class == 4 || r.Class == 5; }

// The local time of day for text lines, "09:59:37.667".
struct Clock : Buffer<16> {
    Clock()
    {
        SYSTEMTIME t;
        GetLocalTime(&t);
        text.Format("%02u:%02u:%02u.%03u", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    }
};

// The local time in ISO 8601 with date and UTC offset, for JSON:
// "2026-12-18T09:59:37.667+08:00".
struct IsoTime : Buffer<40> {
    IsoTime()
    {
        SYSTEMTIME t;
        GetLocalTime(&t);
        TIME_ZONE_INFORMATION zone;
        const DWORD which = GetTimeZoneInformation(&zone);
        long bias = zone.Bias; // minutes to add to local time to get UTC
        if (which == TIME_ZONE_ID_DAYLIGHT)
            bias += zone.DaylightBias;
        else if (which == TIME_ZONE_ID_STANDARD)
            bias += zone.StandardBias;
        else if (which == TIME_ZONE_ID_INVALID)
            bias = 0;
        const long offset = -bias;
        const long magnitude = offset < 0 ? -offset : offset;
        text.Format("%04u-%02u-%02uT%02u:%02u:%02u.%03u%c%02ld:%02ld", t.wYear, t.wMonth, t.wDay, t.wHour,
                    t.wMinute, t.wSecond, t.wMilliseconds, offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    }
};

void AddHex(Text& out, const uint8_t* bytes, size_t count, const char* separator)
{
    for (size_t i = 0; i < count; ++i) {
        if (i)
            out.Add(separator);
        out.Format("%02X", bytes[i]);
    }
}

size_t PayloadLength(const InfoRecord& r) { return r.PayloadLength < sizeof r.Payload ? r.PayloadLength : sizeof r.Payload; }

// The payload's text: up to the first zero byte (the rest is filler).
void AddPayloadText(Text& out, const InfoRecord& r)
{
    const size_t length = PayloadLength(r);
    size_t end = 0;
    while (end < length && r.Payload[end] != 0)
        ++end;
    AddOutputText(out, r.Payload, end);
}

// A price in 1/1000 of the currency unit, "4.353"; with `sign`, "+0.017".
void AddPrice(Text& out, long v, bool sign)
{
    const unsigned long magnitude = v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    out.Format("%s%lu.%03lu", v < 0 ? "-" : (sign && v > 0 ? "+" : ""), magnitude / 1000, magnitude % 1000);
}

// A quotation row of the default broadcast (docs/broadcast.md) decoded:
// code, name, last price, change and change in percent from the previous
// close, the previous close. False for a record that does not read as one.
bool AddQuotation(Text& out, const InfoRecord& r)
{
    VxqQuotation q;
    if (VxqQuotationMarket(&r) == VXQ_NO_MARKET || !VxqReadQuotation(&r, &q))
        return false;
    out.Add(q.code);
    out.Add(' ');
    AddOutputText(out, reinterpret_cast<const uint8_t*>(q.name), strlen(q.name));
    if (q.halted) {
        out.Add("  halted  prev ");
        AddPrice(out, q.previousClose, false);
        return true;
    }
    out.Add("  last ");
    AddPrice(out, q.last, false);
    out.Add("  change ");
    // Both prices lie in 0 .. 0x7FFFFFFF: their difference fits 32 bits.
    const vxl_i32 change = q.last - q.previousClose;
    AddPrice(out, change, true);
    vxl_i32 pct = 0;
    if (VxqPercentHundredths(change, q.previousClose, &pct)) {
        const vxl_u32 magnitude = pct < 0 ? 0u - vxl_u32(pct) : vxl_u32(pct);
        out.Format(" (%s%u.%02u%%)  prev ", pct < 0 ? "-" : (pct > 0 ? "+" : ""), magnitude / 100, magnitude % 100);
    } else {
        out.Add(" (out of range)  prev ");
    }
    AddPrice(out, q.previousClose, false);
    return true;
}

// Why the default broadcast's readers (vxlquote.h) refuse a record of one
// of its items: a record that cannot belong to its item (a hit on the packet
// header, which the check value does not cover, can make one item of
// another). Null for a record they take or an item they do not know.
const char* Rejection(const InfoRecord& r)
{
    if (VxqQuotationMarket(&r) != VXQ_NO_MARKET) {
        VxqQuotation q;
        return VxqReadQuotation(&r, &q) ? nullptr : "not a quotation row of its market";
    }
    if (VxqIndexExchange(&r) >= 0) {
        VxqIndex x;
        return VxqReadIndex(&r, &x) ? nullptr : "not an index record";
    }
    if (VxqMinuteExchange(&r) >= 0) {
        VxqMinute m;
        return VxqReadMinute(&r, 0, &m) ? nullptr : "not a minute record";
    }
    if (VxqDayExchange(&r) >= 0) {
        VxqDay d;
        return VxqReadDay(&r, &d) ? nullptr : "not a stock's day record";
    }
    if (VxqBookExchange(&r) >= 0) {
        VxqBook b;
        return VxqReadBook(&r, &b) ? nullptr : "not a bid and ask record";
    }
    if (VxqIsClock(&r)) {
        VxqClock t;
        return VxqReadClock(&r, &t) ? nullptr : "not a broadcast clock";
    }
    if (IsText(r)) {
        int length = 0;
        return VxqReadText(&r, r.Class != 2, &length) ? nullptr : "not GBK text";
    }
    return nullptr;
}

void PrintRecord(const InfoRecord& r, bool json)
{
    const size_t length = PayloadLength(r);
    ItemName item(r.Number, r.Class);
    Text line(g_lineBytes, sizeof g_lineBytes);
    if (json) {
        line.Format("{\"time\":\"%s\",\"item\":\"%s\",\"number\":%u,\"class\":%u,"
                    "\"flags\":%u,\"class_high_bit\":%u,\"aux\":%d,\"segment\":%d,"
                    "\"explicit_length\":%d,\"segmented\":%u,\"payload_length\":%u,"
                    "\"payload\":\"",
                    IsoTime().text.Chars(), item.text.Chars(), r.Number, r.Class, r.Flags, r.ClassHighBit, r.Aux,
                    r.Segment, r.ExplicitLength, r.Segmented, r.PayloadLength);
        AddHex(line, r.Payload, length, "");
        line.Add('"');
        if (const char* why = Rejection(r)) {
            line.Add(",\"rejected\":");
            AddJsonString(line, why, strlen(why));
        }
        if (IsText(r)) {
            Buffer<3 * VXL_PAYLOAD_SIZE + 1> text;
            AddPayloadText(text.text, r);
            line.Add(",\"text\":");
            AddJsonString(line, text.text.Chars(), text.text.Length());
        }
        line.Add('}');
        Out(line);
        return;
    }
    line.Format("%s %-7s flags %X aux %3d seg %3d len %2d segm %u  ", Clock().text.Chars(), item.text.Chars(),
                r.Flags, r.Aux, r.Segment, r.ExplicitLength, r.Segmented);
    if (IsText(r)) {
        line.Add('"');
        AddPayloadText(line, r);
        line.Add('"');
    } else if (g_rawQuotations || !AddQuotation(line, r)) {
        AddHex(line, r.Payload, length, " ");
    }
    if (const char* why = Rejection(r)) {
        line.Add("  [rejected: ");
        line.Add(why);
        line.Add(']');
    }
    Out(line);
}

// --- notices in parts ---------------------------------------------------------

// A notice of class 4 or 5 comes as parts of one item: Segment numbers them
// from 0, every part but the last has Segmented set, and the parts' payloads
// joined are the notice's GBK text. A part that does not continue the parts
// before it (one was lost) drops the notice until the next part 0.
struct Notice {
    bool inUse;
    unsigned infoClass;
    uint32_t number;
    int nextPart;        // -1: waiting for part 0
    DWORD lastPart;      // when its last part came (GetTickCount)
    size_t length;
    uint8_t text[kNoticeBytes]; // GBK bytes so far
};

// Notices being joined, one per item. A new notice takes a free entry, or
// the one whose last part is the oldest.
constexpr int kNoticeEntries = 16;
Notice g_notices[kNoticeEntries];

// The entry of the item's notice; with `start`, a new one if there is none.
Notice* FindNotice(unsigned infoClass, uint32_t number, bool start)
{
    const DWORD now = GetTickCount();
    Notice* oldest = &g_notices[0];
    for (Notice& n : g_notices) {
        if (n.inUse && n.infoClass == infoClass && n.number == number)
            return &n;
        if (!n.inUse)
            oldest = &n;
        else if (oldest->inUse && now - n.lastPart > now - oldest->lastPart)
            oldest = &n;
    }
    if (!start)
        return nullptr;
    oldest->inUse = true;
    oldest->infoClass = infoClass;
    oldest->number = number;
    oldest->nextPart = -1;
    oldest->length = 0;
    return oldest;
}

void PrintNotice(const InfoRecord& last, const Notice& n, bool json)
{
    ItemName item(last.Number, last.Class);
    Text text(g_noticeUtf8Bytes, sizeof g_noticeUtf8Bytes);
    AddOutputText(text, n.text, n.length);
    Text line(g_lineBytes, sizeof g_lineBytes);
    if (json) {
        line.Format("{\"time\":\"%s\",\"notice\":\"%s\",\"number\":%u,\"class\":%u,\"parts\":%d,\"text\":",
                    IsoTime().text.Chars(), item.text.Chars(), last.Number, last.Class, n.nextPart);
        AddJsonString(line, text.Chars(), text.Length());
        line.Add('}');
    } else {
        line.Format("%s %-7s notice, %d parts: \"", Clock().text.Chars(), item.text.Chars(), n.nextPart);
        line.Add(text.Chars(), text.Length());
        line.Add('"');
    }
    Out(line);
}

// Takes one record of class 4 or 5; prints the notice when it is complete.
void CollectNoticePart(const InfoRecord& r, bool json)
{
    if ((r.Class != 4 && r.Class != 5) || r.Segment < 0 || !(r.Flags & VXL_FLAG_LENGTH))
        return;
    const bool last = r.Segmented == 0;
    if (r.Segment == 0 && last)
        return; // a notice of one part is its own record
    Notice* n = FindNotice(r.Class, r.Number, r.Segment == 0);
    if (!n)
        return; // a later part of a notice whose part 0 we missed
    n->lastPart = GetTickCount();
    if (r.Segment == 0) {
        n->nextPart = 0;
        n->length = 0;
    }
    if (r.Segment != n->nextPart) {
        n->nextPart = -1;
        return;
    }
    const size_t length = PayloadLength(r);
    if (n->length + length > sizeof n->text) { // cannot happen: at most 256 parts
        n->nextPart = -1;
        return;
    }
    memcpy(n->text + n->length, r.Payload, length);
    n->length += length;
    ++n->nextPart;
    if (last) {
        PrintNotice(r, *n, json);
        n->inUse = false;
    }
}

// --- records per item, for the statistics --------------------------------------

struct ItemCount {
    unsigned infoClass;
    uint32_t number;
    long records;
};

// Sorted by class, then number. Items beyond the table's size are counted
// together (the library admits 256 items, and a broadcast sends few notice
// items).
constexpr int kItemCountEntries = 1024;
ItemCount g_itemCounts[kItemCountEntries];
int g_itemCountUsed = 0;
long g_otherItemRecords = 0;

void CountRecord(unsigned infoClass, uint32_t number)
{
    int i = 0;
    while (i < g_itemCountUsed && (g_itemCounts[i].infoClass < infoClass ||
                                   (g_itemCounts[i].infoClass == infoClass && g_itemCounts[i].number < number)))
        ++i;
    if (i < g_itemCountUsed && g_itemCounts[i].infoClass == infoClass && g_itemCounts[i].number == number) {
        ++g_itemCounts[i].records;
        return;
    }
    if (g_itemCountUsed == kItemCountEntries) {
        ++g_otherItemRecords;
        return;
    }
    memmove(&g_itemCounts[i + 1], &g_itemCounts[i], (g_itemCountUsed - i) * sizeof g_itemCounts[0]);
    g_itemCounts[i].infoClass = infoClass;
    g_itemCounts[i].number = number;
    g_itemCounts[i].records = 1;
    ++g_itemCountUsed;
}

// --- the window and its message handling -------------------------------------

struct Run {
    Options options;
    Library lib;
    HWND window = nullptr;
    UINT notifyMessage = 0;
    ConfigView config;
    long notifications = 0;
    long records = 0;
    bool closing = false;
};

// Set up by the compiler, not by code at start-up.
constinit Run g_run;

constexpr UINT_PTR kStopTimer = 1;
constexpr UINT_PTR kPollTimer = 2;
constexpr UINT_PTR kHintTimer = 3;

void FetchRecords()
{
    int32_t n = g_run.lib.ReceiveInfo();
    for (int32_t i = 0; i < n; ++i) {
        InfoRecord r;
        if (!g_run.lib.DataAcquisition(i, &r))
            break;
        ++g_run.records;
        CountRecord(r.Class, r.Number);
        PrintRecord(r, g_run.options.json);
        CollectNoticePart(r, g_run.options.json);
    }
    // Nobody reads our output any more (`RcvExample | head`): end the run.
    if (g_outputClosed && !g_run.closing) {
        g_run.closing = true;
        PostMessageA(g_run.window, WM_CLOSE, 0, 0);
    }
}

// No notification for a while: read once by polling, which tells the two
// usual causes apart.
void DiagnoseSilence()
{
    g_run.lib.CtrlIntr(0);
    FetchRecords();
    g_run.lib.CtrlIntr(1);
    int32_t packets = 0, decoded = 0;
    g_run.lib.TestResult(&packets, &decoded);
    const ConfigView& c = g_run.config;
    if (packets > 0)
        ErrLine("note: data arrives when polled, but no notification from the driver: interrupt line %d may not "
                "be the card's, or the driver is missing; try --poll",
                c.irq);
    else
        ErrLine("note: no data at all: nothing on magazine %d of channel %d (wrong magazine or channel, or no "
                "signal)",
                c.magazine, c.channel);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == g_run.notifyMessage && message != 0) {
        // The card has data. Its interrupt requests stay off while we drain
        // it; CtrlIntr(1) re-arms the driver and the card for the next one.
        ++g_run.notifications;
        if (!g_run.options.poll) {
            g_run.lib.CtrlIntr(0);
            FetchRecords();
            g_run.lib.CtrlIntr(1);
        }
        return 0;
    }
    switch (message) {
    case WM_TIMER:
        if (wParam == kPollTimer) {
            FetchRecords();
        } else if (wParam == kStopTimer) {
            DestroyWindow(window);
        } else if (wParam == kHintTimer) {
            KillTimer(window, kHintTimer);
            if (g_run.notifications == 0)
                DiagnoseSilence();
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

BOOL WINAPI ConsoleHandler(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        PostMessageA(g_run.window, WM_CLOSE, 0, 0);
        return TRUE;
    }
    return FALSE;
}

HWND CreateHiddenWindow()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RcvExampleNotify";
    if (!RegisterClassA(&wc))
        return nullptr;
    // An ordinary overlapped window that is never shown.
    return CreateWindowExA(0, wc.lpszClassName, "RcvExample", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, wc.hInstance, nullptr);
}

// --- start-up -----------------------------------------------------------------

// The library and its exports; the reason on stderr when it cannot be
// loaded (RegisterInfo is not needed here).
int LoadReceiver(const char* name, Library* lib)
{
    static char error[kLoadErrorBytes];
    const int rc = LoadReceiverLibrary(name, lib, false, error);
    if (rc != kExitOk)
        ErrLine("%s", error);
    return rc;
}

// Why no card answered, when the driver has told: the virtual card's
// stand-in driver (under Wine) keeps its reason, such as a capture it
// cannot play (driver_reason.h). Nothing more is said otherwise.
void ExplainNoCard()
{
    static char reason[1024];
    if (VxlDriverReason(reason, sizeof reason) > 0)
        ErrLine("note: the card's driver reports: %s", reason);
}

// InitRcv found no card at the configured port. `where` names the settings'
// source.
int ReportNoCard(const ConfigView& c, const char* where)
{
    ErrLine("error: no receiver card answered at port %X (from %s)", c.port, where);
    ExplainNoCard();
    return kExitNoCard;
}

// Explains InitRcv's result; returns the exit code (kExitOk to go on).
int ExplainInit(int32_t result, const ConfigView& c)
{
    const ConfigSource where(c);
    switch (result) {
    case VXL_INIT_BAD_PORT:
        ErrLine("error: bad configuration: base port %d (from %s) is neither 480 (1E0) nor 736 (2E0)", c.port,
                where.text.Chars());
        return kExitBadConfig;
    case VXL_INIT_BAD_IRQ:
        ErrLine("error: bad configuration: interrupt line %d (from %s) is none of 5, 7, 10, 11, 12, 15", c.irq,
                where.text.Chars());
        return kExitBadConfig;
    case VXL_INIT_BAD_MAGAZINE:
        ErrLine("error: bad configuration: magazine %d (from %s) is above 7", c.magazine, where.text.Chars());
        return kExitBadConfig;
    case 0:
        return ReportNoCard(c, where.text.Chars());
    }
    Buffer<512> line;
    if (g_run.options.json) {
        line.text.Format("{\"card\":%d,\"port\":%d,\"irq\":%d,\"channel\":%d,\"magazine\":%d}", result, c.port,
                         c.irq, c.channel, c.magazine);
        Out(line.text);
        return kExitOk;
    }
    if (result == VXL_INIT_NET_LISTENING) { // the network build: no card, no port
        line.text.Add("network build: listening for the relay on the LAN (vxlrcv6.ini's network section)");
        Out(line.text);
        return kExitOk;
    }
    switch (result) {
    case 4:
        line.text.Add("card kind 4 (answers in its upper register window; the library sets up no interrupts for "
                      "it: use --poll)");
        break;
    case 74:
        line.text.Add("card kind 74 (4A)");
        break;
    case 202:
        line.text.Add("card kind 202 (CA)");
        break;
    case VXL_INIT_SETUP_INCOMPLETE:
        // A card is there, but a query or the decoder's programming did
        // not complete within the library's bounded waits: go on, and say so.
        line.text.Add("note: a card answered, but its set-up was cut short (a query or the decoder programming did "
                      "not complete): reception may be incomplete; restart the program, and if it stays so, check "
                      "the card's seat and its port;");
        break;
    case VXL_INIT_NET_LISTENING:
        line.text.Add("network build: listening for the relay (no card in this build);");
        break;
    default:
        line.text.Format("card found (detection value %d)", result);
        break;
    }
    line.text.Format(" at port %X, interrupt line %d, channel %d, magazine %d", c.port, c.irq, c.channel,
                     c.magazine);
    Out(line.text);
    return kExitOk;
}

// The network build's counts, when the library is that build (NetResult is
// its export of its own; the card builds have none).
void AddNetCounts(Text& line, bool json)
{
    const VxlNetResultProc netResult = g_run.lib.NetResult;
    int32_t n[VXL_NET_COUNTERS] = {};
    if (!netResult || netResult(n, VXL_NET_COUNTERS) != VXL_NET_COUNTERS)
        return;
    if (json)
        line.Format(",\"net\":{\"datagrams\":%d,\"missing\":%d,\"gaps\":%d,\"out_of_order\":%d,"
                    "\"wrong_sender\":%d,\"key_failed\":%d,\"malformed\":%d,\"restarts\":%d}",
                    n[VXL_NET_ACCEPTED], n[VXL_NET_MISSING], n[VXL_NET_GAPS], n[VXL_NET_OUT_OF_ORDER],
                    n[VXL_NET_WRONG_SENDER], n[VXL_NET_KEY_FAILED], n[VXL_NET_MALFORMED], n[VXL_NET_RESTARTS]);
    else
        line.Format("; net: datagrams %d, lost %d in %d gaps, dropped %d, refused %d, relay restarts %d",
                    n[VXL_NET_ACCEPTED], n[VXL_NET_MISSING], n[VXL_NET_GAPS], n[VXL_NET_OUT_OF_ORDER],
                    n[VXL_NET_WRONG_SENDER] + n[VXL_NET_KEY_FAILED] + n[VXL_NET_MALFORMED], n[VXL_NET_RESTARTS]);
}

void PrintStatistics(double seconds)
{
    // With standard output closed, the statistics go to stderr.
    void (*write)(Text&) = g_outputClosed ? Err : Out;
    int32_t packets = 0, decoded = 0;
    g_run.lib.TestResult(&packets, &decoded);
    Text line(g_lineBytes, sizeof g_lineBytes);
    if (g_run.options.json) {
        line.Format("{\"stats\":{\"seconds\":%.1f,\"notifications\":%ld,\"packets\":%d,\"decoded\":%d,\"bad\":%d,"
                    "\"records\":%ld,\"items\":{",
                    seconds, g_run.notifications, packets, decoded, packets - decoded, g_run.records);
        for (int i = 0; i < g_itemCountUsed; ++i) {
            const ItemCount& item = g_itemCounts[i];
            line.Format("%s\"%s\":%ld", i ? "," : "", ItemName(item.number, item.infoClass).text.Chars(),
                        item.records);
        }
        line.Add('}');
        if (g_otherItemRecords)
            line.Format(",\"other_items\":%ld", g_otherItemRecords);
        AddNetCounts(line, true);
        line.Add("}}");
        write(line);
        return;
    }
    line.Format("stats: %.1f s, notifications %ld, packets %d, decoded %d, bad %d, records %ld;", seconds,
                g_run.notifications, packets, decoded, packets - decoded, g_run.records);
    for (int i = 0; i < g_itemCountUsed; ++i) {
        const ItemCount& item = g_itemCounts[i];
        line.Format(" %s=%ld", ItemName(item.number, item.infoClass).text.Chars(), item.records);
    }
    if (g_otherItemRecords)
        line.Format(" other items=%ld", g_otherItemRecords);
    if (g_run.records == 0)
        line.Add(" no records");
    AddNetCounts(line, false);
    write(line);
}

} // namespace

int main(int argc, char** argv)
{
    if (!LiteralsAreGbk()) {
        ErrLine("error: this program was compiled without GBK string literals, so it cannot read vxlrcv6.ini's "
                "Chinese key names; rebuild it with -fexec-charset=GBK (examples/Makefile does)");
        return kExitNotGbk;
    }
    if (!ParseOptions(argc, argv, &g_run.options)) {
        Usage();
        return kExitUsage;
    }
    // JSON text is UTF-8 whatever the system.
    if (g_run.options.json || g_run.options.encoding == Encoding::Utf8)
        g_gbkOutput = false;
    else
        g_gbkOutput = g_run.options.encoding == Encoding::Gbk || DefaultsToGbk();
    g_rawQuotations = g_run.options.raw;
    int rc = LoadReceiver(g_run.options.library, &g_run.lib);
    if (rc != kExitOk)
        return rc;

    g_run.window = CreateHiddenWindow();
    if (!g_run.window) {
        ErrLine("error: cannot create the notification window (Windows error %lu; under Wine: no X display?)",
                GetLastError());
        return kExitNoWindow;
    }
    // A message number of our own for the driver's notification.
    g_run.notifyMessage = RegisterWindowMessageA("RcvExample.CardData");
    if (g_run.notifyMessage == 0)
        g_run.notifyMessage = WM_APP + 1;

    ReadConfig(&g_run.config);
    int32_t result = g_run.lib.InitRcv(g_run.window, g_run.notifyMessage);
    rc = ExplainInit(result, g_run.config);
    if (rc != kExitOk)
        return rc;

    SetConsoleCtrlHandler(ConsoleHandler, TRUE);
    if (g_run.options.seconds > 0)
        SetTimer(g_run.window, kStopTimer, static_cast<UINT>(g_run.options.seconds * 1000), nullptr);
    if (g_run.options.poll) {
        g_run.lib.CtrlIntr(0);
        SetTimer(g_run.window, kPollTimer, g_run.options.pollMs, nullptr);
    } else {
        SetTimer(g_run.window, kHintTimer, 3000, nullptr);
    }

    DWORD start = GetTickCount();
    const DWORD runMs = static_cast<DWORD>(g_run.options.seconds * 1000);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        // WM_TIMER comes only when no other message waits: with a card slow
        // enough that the next notification is always queued by the time one
        // is handled, the stop timer alone would never fire.
        if (runMs > 0 && GetTickCount() - start >= runMs)
            break;
    }
    double seconds = (GetTickCount() - start) / 1000.0;

    if (g_run.options.poll)
        g_run.lib.CtrlIntr(1);
    g_run.lib.RetrieveCard(); // idle the card's decoder; there is no other shutdown call
    PrintStatistics(seconds);
    return kExitOk;
}
