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
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "vxlrcv.h"

namespace {

// Exit codes.
enum Exit : int {
    kExitOk = 0,
    kExitUsage = 2,
    kExitNoLibrary = 3,
    kExitNoExport = 4,
    kExitNoWindow = 5,
    kExitBadConfig = 6,
    kExitNoCard = 7,
    kExitNotGbk = 8,
};

// --- the library's exports, bound by name -----------------------------------

struct Library {
    HMODULE module = nullptr;
    VxlInitRcvProc InitRcv = nullptr;
    VxlCtrlIntrProc CtrlIntr = nullptr;
    VxlReceiveInfoProc ReceiveInfo = nullptr;
    VxlDataAcquisitionProc DataAcquisition = nullptr;
    VxlTestResultProc TestResult = nullptr;
    VxlRetrieveCardProc RetrieveCard = nullptr;
};

// --- options ----------------------------------------------------------------

enum class Encoding { Auto, Gbk, Utf8 };

struct Options {
    std::string library = "VxlRcv.dll";
    Encoding encoding = Encoding::Auto;
    double seconds = 0;   // 0: until Ctrl+C
    bool json = false;
    bool poll = false;
    UINT pollMs = 100;
};

void Usage()
{
    std::fputs("usage: RcvExample [--seconds N] [--json] [--poll [MS]] [--library PATH] [--encoding gbk|utf8]\n"
               "  --seconds N     stop after N seconds (default: run until Ctrl+C)\n"
               "  --json          one JSON object per record (and one for the statistics)\n"
               "  --poll [MS]     read on a timer every MS milliseconds (default 100)\n"
               "                  instead of on the driver's notification\n"
               "  --library PATH  the receiver library to load (default VxlRcv.dll)\n"
               "  --encoding E    text output as gbk (code page 936 bytes as received) or utf8;\n"
               "                  default gbk on Windows 9x, utf8 on NT-family Windows and Wine;\n"
               "                  JSON is always utf8\n",
               stderr);
}

bool ParseOptions(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char** out) {
            if (i + 1 >= argc)
                return false;
            *out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (a == "--seconds") {
            if (!value(&v))
                return false;
            char* end = nullptr;
            o->seconds = std::strtod(v, &end);
            if (*end || o->seconds < 0)
                return false;
        } else if (a == "--json") {
            o->json = true;
        } else if (a == "--poll") {
            o->poll = true;
            if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') {
                o->pollMs = static_cast<UINT>(std::strtoul(argv[++i], nullptr, 10));
                if (o->pollMs == 0)
                    return false;
            }
        } else if (a == "--library") {
            if (!value(&v))
                return false;
            o->library = v;
        } else if (a == "--encoding") {
            if (!value(&v))
                return false;
            std::string e = v;
            if (e == "gbk")
                o->encoding = Encoding::Gbk;
            else if (e == "utf8")
                o->encoding = Encoding::Utf8;
            else
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// --- output -----------------------------------------------------------------

// The text output's encoding: true for GBK bytes as they are, false for UTF-8.
bool g_gbkOutput = false;

// Windows 9x, not Wine: GetVersion's top bit marks the 9x family; Wine in
// Windows 98 mode sets it too, and is told apart by ntdll's wine_get_version.
bool DefaultsToGbk()
{
    if (!(GetVersion() & 0x80000000u))
        return false;
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return !(ntdll && GetProcAddress(ntdll, "wine_get_version"));
}

// Writes text in the output encoding. GBK bytes go out unchanged through
// WriteFile, which a Windows 9x console shows in its code page. UTF-8 reaches
// a real console as UTF-16 (WriteConsoleW shows Chinese whatever the
// console's code page; on Windows 9x it is a stub that fails, and then the
// bytes go out as they are); a pipe or file gets the UTF-8 bytes unchanged.
// Unbuffered, so that a reader sees each record at once. Returns false when
// the text could not be written (a closed pipe).
bool Emit(DWORD which, const std::string& text)
{
    HANDLE h = GetStdHandle(which);
    DWORD mode = 0, done = 0;
    if (!g_gbkOutput && GetConsoleMode(h, &mode)) {
        int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        if (n > 0) {
            std::wstring wide(static_cast<size_t>(n), L'\0');
            MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
            if (WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr))
                return true;
        }
    }
    return WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) != 0 && done == text.size();
}

// Set when standard output can no longer be written: the run then ends, and
// its statistics go to stderr.
bool g_outputClosed = false;

void Out(const std::string& line)
{
    if (!g_outputClosed && !Emit(STD_OUTPUT_HANDLE, line + "\n"))
        g_outputClosed = true;
}
void Err(const std::string& line) { Emit(STD_ERROR_HANDLE, line + "\n"); }

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// UTF-16 to UTF-8, by hand: Windows 95 has no CP_UTF8.
std::string Utf16ToUtf8(const std::wstring& wide)
{
    std::string out;
    for (size_t i = 0; i < wide.size(); ++i) {
        uint32_t c = static_cast<uint16_t>(wide[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
            uint32_t low = static_cast<uint16_t>(wide[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// GBK (code page 936) bytes to UTF-8, through UTF-16.
std::string GbkToUtf8(const uint8_t* bytes, size_t count)
{
    if (count == 0)
        return {};
    const char* s = reinterpret_cast<const char*>(bytes);
    int n = MultiByteToWideChar(936, 0, s, static_cast<int>(count), nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(936, 0, s, static_cast<int>(count), wide.data(), n);
    return Utf16ToUtf8(wide);
}

// GBK text for the output: unchanged for GBK output, else as UTF-8.
std::string OutputText(const uint8_t* bytes, size_t count)
{
    if (g_gbkOutput)
        return std::string(reinterpret_cast<const char*>(bytes), count);
    return GbkToUtf8(bytes, count);
}

std::string JsonString(const std::string& utf8)
{
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += Format("\\u%04x", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// --- records ----------------------------------------------------------------

// An information item as the configuration file writes it: number in
// hexadecimal, class in decimal ("12,2" is the item (18, 2)).
std::string ItemName(uint32_t number, unsigned infoClass) { return Format("%X,%u", number, infoClass); }

// Records whose payload is text (GBK) in the default broadcast: the short
// messages, items (0, 2) to (7, 2), and every record of classes 4 and 5
// (notices and the broadcast clock). The rest is shown in hexadecimal.
bool IsText(const InfoRecord& r) { return (r.Class == 2 && r.Number <= 7) || r.Class == 4 || r.Class == 5; }

// The local time of day for text lines, "09:59:37.667".
std::string Clock()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return Format("%02u:%02u:%02u.%03u", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

// The local time in ISO 8601 with date and UTC offset, for JSON:
// "2026-12-18T09:59:37.667+08:00".
std::string IsoTime()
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
    return Format("%04u-%02u-%02uT%02u:%02u:%02u.%03u%c%02ld:%02ld", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond, t.wMilliseconds, offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

std::string Hex(const uint8_t* bytes, size_t count, const char* separator)
{
    std::string s;
    for (size_t i = 0; i < count; ++i) {
        if (i && *separator)
            s += separator;
        s += Format("%02X", bytes[i]);
    }
    return s;
}

// The payload's text: up to the first zero byte (the rest is filler).
std::string PayloadText(const InfoRecord& r)
{
    size_t length = r.PayloadLength < sizeof r.Payload ? r.PayloadLength : sizeof r.Payload;
    size_t end = 0;
    while (end < length && r.Payload[end] != 0)
        ++end;
    return OutputText(r.Payload, end);
}

void PrintRecord(const InfoRecord& r, bool json)
{
    size_t length = r.PayloadLength < sizeof r.Payload ? r.PayloadLength : sizeof r.Payload;
    std::string item = ItemName(r.Number, r.Class);
    if (json) {
        std::string line = Format("{\"time\":\"%s\",\"item\":\"%s\",\"number\":%u,\"class\":%u,"
                                  "\"flags\":%u,\"class_high_bit\":%u,\"aux\":%d,\"segment\":%d,"
                                  "\"explicit_length\":%d,\"segmented\":%u,\"payload_length\":%u,"
                                  "\"payload\":\"%s\"",
                                  IsoTime().c_str(), item.c_str(), r.Number, r.Class, r.Flags, r.ClassHighBit,
                                  r.Aux, r.Segment, r.ExplicitLength, r.Segmented, r.PayloadLength,
                                  Hex(r.Payload, length, "").c_str());
        if (IsText(r))
            line += ",\"text\":" + JsonString(PayloadText(r));
        Out(line + "}");
        return;
    }
    std::string line = Format("%s %-7s flags %X aux %3d seg %3d len %2d segm %u  ", Clock().c_str(), item.c_str(),
                              r.Flags, r.Aux, r.Segment, r.ExplicitLength, r.Segmented);
    if (IsText(r)) {
        line += '"';
        line += PayloadText(r);
        line += '"';
    } else
        line += Hex(r.Payload, length, " ");
    Out(line);
}

// --- notices in parts ---------------------------------------------------------

// A notice of class 4 or 5 comes as parts of one item: Segment numbers them
// from 0, every part but the last has Segmented set, and the parts' payloads
// joined are the notice's GBK text. A part that does not continue the parts
// before it (one was lost) drops the notice until the next part 0.
struct Notice {
    int nextPart = -1; // -1: waiting for part 0
    std::string text;  // GBK bytes so far
};

std::map<std::pair<unsigned, uint32_t>, Notice> g_notices; // (class, number)

void PrintNotice(const InfoRecord& last, const Notice& n, bool json)
{
    std::string item = ItemName(last.Number, last.Class);
    std::string text = OutputText(reinterpret_cast<const uint8_t*>(n.text.data()), n.text.size());
    if (json)
        Out(Format("{\"time\":\"%s\",\"notice\":\"%s\",\"number\":%u,\"class\":%u,\"parts\":%d,\"text\":",
                   IsoTime().c_str(), item.c_str(), last.Number, last.Class, n.nextPart) +
            JsonString(text) + "}");
    else
        Out(Format("%s %-7s notice, %d parts: \"", Clock().c_str(), item.c_str(), n.nextPart) + text + "\"");
}

// Takes one record of class 4 or 5; prints the notice when it is complete.
void CollectNoticePart(const InfoRecord& r, bool json)
{
    if ((r.Class != 4 && r.Class != 5) || r.Segment < 0 || !(r.Flags & VXL_FLAG_LENGTH))
        return;
    const bool last = r.Segmented == 0;
    if (r.Segment == 0 && last)
        return; // a notice of one part is its own record
    Notice& n = g_notices[{r.Class, r.Number}];
    if (r.Segment == 0) {
        n.nextPart = 0;
        n.text.clear();
    }
    if (r.Segment != n.nextPart) {
        n.nextPart = -1;
        return;
    }
    size_t length = r.PayloadLength < sizeof r.Payload ? r.PayloadLength : sizeof r.Payload;
    n.text.append(reinterpret_cast<const char*>(r.Payload), length);
    ++n.nextPart;
    if (last) {
        PrintNotice(r, n, json);
        n.nextPart = -1;
    }
}

// --- the configuration, read only to explain InitRcv's result ----------------

const char kConfigFile[] = "vxlrcv6.ini";
const char kCardSection[] = "Vexlor图文接收卡 VXL_CARD";

struct ConfigView {
    std::string path;
    bool exists = false;
    int port = 0, irq = 0, magazine = 0, channel = 0;
};

ConfigView ReadConfig()
{
    ConfigView c;
    char dir[MAX_PATH] = "";
    GetWindowsDirectoryA(dir, sizeof dir);
    c.path = std::string(dir) + "\\" + kConfigFile;
    c.exists = GetFileAttributesA(c.path.c_str()) != INVALID_FILE_ATTRIBUTES;
    // The library's own defaults for absent keys.
    c.port = static_cast<int>(GetPrivateProfileIntA(kCardSection, "口地址PORT", 736, kConfigFile) & 0xFFFF);
    c.irq = static_cast<int>(GetPrivateProfileIntA(kCardSection, "中断号IRQX", 10, kConfigFile));
    c.magazine = static_cast<int>(GetPrivateProfileIntA(kCardSection, "杂志号MAGAZINE", 1, kConfigFile) & 0xFF);
    c.channel = static_cast<int>(GetPrivateProfileIntA(kCardSection, "频道号TVCHANNEL", 40, kConfigFile));
    return c;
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
    std::map<std::pair<unsigned, uint32_t>, long> perItem; // (class, number) -> records
};

Run g_run;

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
        ++g_run.perItem[{r.Class, r.Number}];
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
        Err(Format("note: data arrives when polled, but no notification from the driver: interrupt line %d may not "
                   "be the card's, or the driver is missing; try --poll",
                   c.irq));
    else
        Err(Format("note: no data at all: nothing on magazine %d of channel %d (wrong magazine or channel, or no "
                   "signal)",
                   c.magazine, c.channel));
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

int LoadReceiverLibrary(const std::string& name, Library* lib)
{
    lib->module = LoadLibraryA(name.c_str());
    if (!lib->module) {
        Err(Format("error: cannot load the receiver library %s (Windows error %lu); put VxlRcv.dll next to "
                   "this program or on the PATH",
                   name.c_str(), GetLastError()));
        return kExitNoLibrary;
    }
    struct Binding {
        const char* name;
        FARPROC* slot;
    } bindings[] = {
        {"InitRcv", reinterpret_cast<FARPROC*>(&lib->InitRcv)},
        {"CtrlIntr", reinterpret_cast<FARPROC*>(&lib->CtrlIntr)},
        {"ReceiveInfo", reinterpret_cast<FARPROC*>(&lib->ReceiveInfo)},
        {"DataAcquisition", reinterpret_cast<FARPROC*>(&lib->DataAcquisition)},
        {"TestResult", reinterpret_cast<FARPROC*>(&lib->TestResult)},
        {"RetrieveCard", reinterpret_cast<FARPROC*>(&lib->RetrieveCard)},
    };
    for (const Binding& b : bindings) {
        *b.slot = GetProcAddress(lib->module, b.name);
        if (!*b.slot) {
            Err(Format("error: %s has no export %s (not the application build of the receiver library?)",
                       name.c_str(), b.name));
            return kExitNoExport;
        }
    }
    return kExitOk;
}

// Why no card answered, when the driver has told: the virtual card's
// stand-in driver (under Wine) writes its reason, such as a capture it
// cannot play, as an "error: " line to the log that VXL_DRIVER_LOG names.
// Nothing more is said otherwise.
void ExplainNoCard()
{
    char path[MAX_PATH + 2] = "Z:";
    const DWORD n = GetEnvironmentVariableA("VXL_DRIVER_LOG", path + 2, MAX_PATH);
    char text[4096];
    DWORD got = 0;
    if (n > 0 && n < MAX_PATH) {
        HANDLE f = CreateFileA(path[2] == '/' ? path : path + 2, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            ReadFile(f, text, sizeof text - 1, &got, nullptr);
            CloseHandle(f);
        }
    }
    text[got] = 0;
    for (char* line = text; *line;) {
        char* end = strchr(line, '\n');
        if (end)
            *end = 0;
        if (strncmp(line, "error: ", 7) == 0) {
            char* cr = strchr(line, '\r');
            if (cr)
                *cr = 0;
            Err(Format("note: the card's driver reports: %s", line + 7));
            return;
        }
        if (!end)
            break;
        line = end + 1;
    }
}

// Explains InitRcv's result; returns the exit code (kExitOk to go on).
int ExplainInit(int32_t result, const ConfigView& c)
{
    std::string where = c.exists ? c.path : "the library's defaults; " + c.path + " is absent";
    switch (result) {
    case VXL_INIT_BAD_PORT:
        Err(Format("error: bad configuration: base port %d (from %s) is neither 480 (1E0) nor 736 (2E0)", c.port,
                   where.c_str()));
        return kExitBadConfig;
    case VXL_INIT_BAD_IRQ:
        Err(Format("error: bad configuration: interrupt line %d (from %s) is none of 5, 7, 10, 11, 12, 15", c.irq,
                   where.c_str()));
        return kExitBadConfig;
    case VXL_INIT_BAD_MAGAZINE:
        Err(Format("error: bad configuration: magazine %d (from %s) is above 7", c.magazine, where.c_str()));
        return kExitBadConfig;
    case 0:
        Err(Format("error: no receiver card answered at port %X (from %s)", c.port, where.c_str()));
        ExplainNoCard();
        return kExitNoCard;
    }
    std::string kind;
    switch (result) {
    case 4:
        kind = "card kind 4 (answers in its upper register window; the library sets up no interrupts for it: "
               "use --poll)";
        break;
    case 74:
        kind = "card kind 74 (4A)";
        break;
    case 202:
        kind = "card kind 202 (CA)";
        break;
    default:
        kind = Format("card found (detection value %d)", result);
        break;
    }
    std::string line = Format("%s at port %X, interrupt line %d, channel %d, magazine %d", kind.c_str(), c.port,
                              c.irq, c.channel, c.magazine);
    if (g_run.options.json)
        Out(Format("{\"card\":%d,\"port\":%d,\"irq\":%d,\"channel\":%d,\"magazine\":%d}", result, c.port, c.irq,
                   c.channel, c.magazine));
    else
        Out(line);
    return kExitOk;
}

void PrintStatistics(double seconds)
{
    // With standard output closed, the statistics go to stderr.
    void (*Out)(const std::string&) = g_outputClosed ? Err : ::Out;
    int32_t packets = 0, decoded = 0;
    g_run.lib.TestResult(&packets, &decoded);
    if (g_run.options.json) {
        std::string items;
        for (const auto& [key, count] : g_run.perItem)
            items += Format("%s\"%s\":%ld", items.empty() ? "" : ",", ItemName(key.second, key.first).c_str(), count);
        Out(Format("{\"stats\":{\"seconds\":%.1f,\"notifications\":%ld,\"packets\":%d,\"decoded\":%d,\"bad\":%d,"
                   "\"records\":%ld,\"items\":{%s}}}",
                   seconds, g_run.notifications, packets, decoded, packets - decoded, g_run.records, items.c_str()));
        return;
    }
    std::string items;
    for (const auto& [key, count] : g_run.perItem)
        items += Format(" %s=%ld", ItemName(key.second, key.first).c_str(), count);
    Out(Format("stats: %.1f s, notifications %ld, packets %d, decoded %d, bad %d, records %ld;%s", seconds,
               g_run.notifications, packets, decoded, packets - decoded, g_run.records,
               items.empty() ? " no records" : items.c_str()));
}

} // namespace

// The configuration's key names are GBK bytes; a compiler that stores this
// program's literals in another code page would make every key miss and
// every setting read as its default. "口" in code page 936 is BF DA.
bool LiteralsAreGbk()
{
    const char mouth[] = "口";
    return sizeof mouth == 3 && static_cast<unsigned char>(mouth[0]) == 0xBF &&
           static_cast<unsigned char>(mouth[1]) == 0xDA;
}

int main(int argc, char** argv)
{
    if (!LiteralsAreGbk()) {
        Err("error: this program was compiled without GBK string literals, so it cannot read vxlrcv6.ini's "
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
    int rc = LoadReceiverLibrary(g_run.options.library, &g_run.lib);
    if (rc != kExitOk)
        return rc;

    g_run.window = CreateHiddenWindow();
    if (!g_run.window) {
        Err(Format("error: cannot create the notification window (Windows error %lu; under Wine: no X display?)",
                   GetLastError()));
        return kExitNoWindow;
    }
    // A message number of our own for the driver's notification.
    g_run.notifyMessage = RegisterWindowMessageA("RcvExample.CardData");
    if (g_run.notifyMessage == 0)
        g_run.notifyMessage = WM_APP + 1;

    g_run.config = ReadConfig();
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
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    double seconds = (GetTickCount() - start) / 1000.0;

    if (g_run.options.poll)
        g_run.lib.CtrlIntr(1);
    g_run.lib.RetrieveCard(); // idle the card's decoder; there is no other shutdown call
    PrintStatistics(seconds);
    return kExitOk;
}
