// RcvBoard: a live quote board on the card's records, the program the card
// exists for, written as an application developer writes one against
// VxlRcv.dll.
//
// One window: the Shanghai and Shenzhen A- and B-share quotations, one row
// per stock, updated in place (rising prices red, falling green, as Chinese
// quote screens show them; a row that just changed marked for a moment);
// the two indices with their change and an intraday chart of each from the
// minute data; the short messages and whole notices as a list with their
// times; the broadcast clock and a status line with the library's counters.
// It decodes the layouts of the virtual card's default broadcast
// (docs/broadcast.md, board_records.h), as its title says: a real station's
// layout is its operator's.
//
// Interrupt-driven, as the guide teaches: InitRcv(window, message) with the
// board's own window, and on every notification
//
//     CtrlIntr(0); n = ReceiveInfo(); DataAcquisition(0 .. n-1); CtrlIntr(1);
//
// Records only change the board's tables and mark what changed; the window
// is drawn into an off-screen bitmap, part by part as it changes, and only
// the changed rectangles are copied to the screen: no flicker however fast
// the records come.
//
// For the era's PCs: i486 code, only functions that Windows 95 exports
// (USER32, GDI32, KERNEL32; no common controls at all: the board is drawn
// with GDI, the list is a USER32 list box), and MSVCRT.DLL for a few C
// library functions. C++ without the C++ standard library: every table has a
// fixed size, nothing is allocated, so it runs for hours in constant memory.
// Its own entry point (BoardStart) stands in for a C runtime's start-up.
//
// Options (for the demo and the tests):
//   --seconds N     close after N seconds
//   --dump FILE     on closing, write what the window shows to FILE (GBK text)
//   --records FILE  append every record received, as the library hands it
//                   over (57 bytes each), to FILE
//   --no-box        errors go to the dump file and the exit code only, not to
//                   a message box (for unattended runs)
//   --library PATH  the receiver library (default VxlRcv.dll)
//
// Texts are GBK (code page 936): compile with -fexec-charset=GBK.
#include <windows.h>

#include <stdint.h>
#include <string.h>

#include "board_records.h"
#include "vxlrcv.h"

namespace {

using namespace board;

enum Exit : int {
    kExitOk = 0,
    kExitUsage = 2,
    kExitNoLibrary = 3,
    kExitNoExport = 4,
    kExitNoWindow = 5,
    kExitBadConfig = 6,
    kExitNoCard = 7,
    kExitNotGbk = 8,
    kExitNoInterrupts = 9,
};

// --- text in fixed buffers -------------------------------------------------------

// Text built in a buffer of the caller's, always zero-terminated; what does
// not fit is cut off.
class Text {
public:
    Text(char* buffer, int capacity) : data_(buffer), capacity_(capacity) { data_[0] = 0; }

    void Add(const char* bytes, int count)
    {
        if (count > capacity_ - 1 - length_)
            count = capacity_ - 1 - length_;
        if (count <= 0)
            return;
        memcpy(data_ + length_, bytes, count);
        length_ += count;
        data_[length_] = 0;
    }
    void Add(const char* s) { Add(s, lstrlenA(s)); }
    void Add(char c) { Add(&c, 1); }
    // A decimal number.
    void Number(long v)
    {
        char digits[16];
        Add(digits, wsprintfA(digits, "%ld", v));
    }
    // A fixed-point number with `decimals` places (2 or 3), with an explicit
    // sign when `sign`: 4353 with 3 places is "4.353", -17 is "-0.017".
    void Fixed(long v, int decimals, bool sign)
    {
        char digits[24];
        const unsigned long magnitude = v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        const unsigned long unit = decimals == 2 ? 100 : 1000;
        const char* prefix = v < 0 ? "-" : (sign && v > 0 ? "+" : "");
        Add(digits, wsprintfA(digits, decimals == 2 ? "%s%lu.%02lu" : "%s%lu.%03lu", prefix, magnitude / unit,
                              magnitude % unit));
    }
    void TwoDigits(int v)
    {
        Add(static_cast<char>('0' + v / 10 % 10));
        Add(static_cast<char>('0' + v % 10));
    }

    const char* Chars() const { return data_; }
    int Length() const { return length_; }

private:
    char* data_;
    int capacity_;
    int length_ = 0;
};

template <int Capacity>
struct Buffer {
    Buffer() = default;
    Buffer(const Buffer&) = delete; // its text points into its own bytes
    char bytes[Capacity];
    Text text{bytes, Capacity};
};

// --- options ---------------------------------------------------------------------

struct Options {
    const char* library = "VxlRcv.dll";
    const char* dump = nullptr;
    const char* records = nullptr;
    DWORD seconds = 0;
    bool noBox = false;
};

// The command line split into arguments in place: blanks separate them,
// double quotes group them (the program's name comes first and is skipped).
// Neither byte of a GBK character is a blank or a quote.
constexpr int kMaxArguments = 16;
char g_commandLine[1024];
char* g_argv[kMaxArguments];

int SplitCommandLine(const char* line)
{
    Text copy(g_commandLine, sizeof g_commandLine);
    copy.Add(line);
    int argc = 0;
    char* p = g_commandLine;
    while (*p && argc < kMaxArguments) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        char* out = p;
        g_argv[argc++] = out;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '"')
                quoted = !quoted;
            else
                *out++ = *p;
            ++p;
        }
        if (*p)
            ++p;
        *out = 0;
    }
    return argc;
}

bool ParseOptions(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (lstrcmpA(a, "--no-box") == 0) {
            o->noBox = true;
            continue;
        }
        if (!v)
            return false;
        ++i;
        if (lstrcmpA(a, "--seconds") == 0) {
            DWORD s = 0;
            for (const char* c = v; *c; ++c) {
                if (*c < '0' || *c > '9' || s > 100000)
                    return false;
                s = s * 10 + static_cast<DWORD>(*c - '0');
            }
            o->seconds = s;
        } else if (lstrcmpA(a, "--dump") == 0) {
            o->dump = v;
        } else if (lstrcmpA(a, "--records") == 0) {
            o->records = v;
        } else if (lstrcmpA(a, "--library") == 0) {
            o->library = v;
        } else {
            return false;
        }
    }
    return true;
}

// --- the library's exports, bound by name ----------------------------------------

struct Library {
    HMODULE module = nullptr;
    VxlInitRcvProc InitRcv = nullptr;
    VxlCtrlIntrProc CtrlIntr = nullptr;
    VxlReceiveInfoProc ReceiveInfo = nullptr;
    VxlDataAcquisitionProc DataAcquisition = nullptr;
    VxlTestResultProc TestResult = nullptr;
    VxlRegisterInfoProc RegisterInfo = nullptr;
    VxlRetrieveCardProc RetrieveCard = nullptr;
};

// --- what the board shows ----------------------------------------------------------

// One stock's row.
struct Row {
    int market;
    int segment; // the row's place in its table, for the order on the board
    Quotation q;
    DWORD changedAt; // GetTickCount when its last price last moved
    bool marked;     // drawn with the "just changed" background
};

// 12 + 12 + 4 + 4 rows in the default broadcast; room for a station with more.
constexpr int kRowCapacity = 40;
Row g_rows[kRowCapacity];
int g_rowCount = 0;

// An index, its chart's points and how many minute records came.
struct IndexBoard {
    bool known;
    IndexValue value;
    bool hasPoint[kTradingMinutes];
    vxl_i32 point[kTradingMinutes];
    int points;        // minutes with a point
    long minuteRecords; // minute records received
};
IndexBoard g_indices[2];

// The short messages and notices in the list, newest first. The broadcast
// repeats them: a text already in the list is not added again.
constexpr int kMessageCapacity = 60;
constexpr int kMessageBytes = 1200; // time, item and a notice of up to 40 parts
struct Message {
    vxl_u32 number;
    vxl_u8 infoClass;
    int segment;
    char text[kMessageBytes]; // the list's line
};
Message g_messages[kMessageCapacity]; // oldest first
int g_messageCount = 0;

// Notices being joined, one per item (class 4 and 5).
constexpr int kNoticeCapacity = 8;
constexpr int kNoticeBytes = 1024;
struct Notice {
    bool inUse;
    vxl_u32 number;
    vxl_u8 infoClass;
    int nextPart; // -1: waiting for part 0
    int length;
    char text[kNoticeBytes];
};
Notice g_notices[kNoticeCapacity];

struct Counters {
    long notifications;
    long records;
    long undecodable;
    long recordsAtLastSecond;
    DWORD lastSecond;
    long perSecond;
};

struct Run {
    Options options;
    Library lib;
    HINSTANCE instance;
    HWND window;
    HWND list;
    UINT notifyMessage;
    HANDLE recordsFile;
    bool clockKnown;
    BroadcastTime clock;
    Counters counters;
    char silenceNote[256];
    char problem[1024]; // the last error or note, for the dump
    int listExtent;     // the list's widest line, in pixels
};
constinit Run g_run = {};

// --- the screen -------------------------------------------------------------------------

// Layout, in pixels of the client area.
constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 700;
constexpr int kLineHeight = 16;
constexpr int kIndexTop = 4;          // the index line
constexpr int kTableTop = 28;         // the quote table's header
constexpr int kTableLeft = 4;
constexpr int kTableWidth = 580;
constexpr int kRowsTop = kTableTop + kLineHeight + 2;
constexpr int kChartLeft = 596;
constexpr int kChartWidth = 400;
constexpr int kChartTop = 28;
constexpr int kChartHeight = 180;
constexpr int kChartGap = 8;
constexpr int kListTop = kChartTop + 2 * (kChartHeight + kChartGap) + kLineHeight + 4;
constexpr int kListHeight = kClientHeight - kListTop - kLineHeight - 10;
constexpr int kStatusTop = kClientHeight - kLineHeight - 4;

// The quote table's columns: header and right edge.
struct Column {
    const char* title;
    int right;
    bool alignLeft;
};
constexpr Column kColumns[] = {
    {"代码", 60, true},  {"名称", 140, true}, {"昨收", 210, false}, {"最新", 280, false},
    {"涨跌", 350, false}, {"涨幅", 420, false}, {"最高", 495, false}, {"最低", 570, false},
};
constexpr int kColumnCount = sizeof kColumns / sizeof kColumns[0];

// Where a column's text starts (left-aligned) or ends (right-aligned).
int ColumnX(int c)
{
    return kTableLeft + (kColumns[c].alignLeft ? (c == 0 ? 2 : kColumns[c - 1].right + 8) : kColumns[c].right);
}
constexpr const char* kMarketNames[kMarkets] = {"沪A", "深A", "沪B", "深B"};
constexpr const char* kIndexNames[2] = {"上证综指", "深证成指"};

// Colours of a Chinese quote screen: black ground, red up, green down.
constexpr COLORREF kGround = RGB(0, 0, 0);
constexpr COLORREF kMarkedGround = RGB(0, 0, 96);
constexpr COLORREF kRise = RGB(255, 64, 64);
constexpr COLORREF kFall = RGB(0, 208, 0);
constexpr COLORREF kFlat = RGB(224, 224, 224);
constexpr COLORREF kLabel = RGB(255, 255, 0);
constexpr COLORREF kFrame = RGB(128, 0, 0);
constexpr COLORREF kAxis = RGB(160, 160, 160);
constexpr COLORREF kLine = RGB(255, 255, 255);

// How long a changed row stays marked: well under the default broadcast's
// cycle (0.7 s), so that a row is seen to change.
constexpr DWORD kMarkMs = 250;

struct Screen {
    HDC dc;           // the off-screen copy of the client area
    HBITMAP bitmap;
    HGDIOBJ oldBitmap;
    HFONT font;
    HBRUSH ground, markedGround;
    HPEN frame, axis, line, previousClose;
};
Screen g_screen;

COLORREF Trend(long value, long base) { return value > base ? kRise : value < base ? kFall : kFlat; }

void Fill(const RECT& r, HBRUSH brush) { FillRect(g_screen.dc, &r, brush); }

void PutText(int x, int y, const char* text, int length, COLORREF colour, bool alignRight = false)
{
    SetTextColor(g_screen.dc, colour);
    SetTextAlign(g_screen.dc, alignRight ? TA_RIGHT | TA_TOP : TA_LEFT | TA_TOP);
    TextOutA(g_screen.dc, x, y, text, length);
}
void PutText(int x, int y, const Text& t, COLORREF colour, bool alignRight = false)
{
    PutText(x, y, t.Chars(), t.Length(), colour, alignRight);
}

// Copies a rectangle of the off-screen copy to the window when it next paints.
void Show(const RECT& r) { InvalidateRect(g_run.window, &r, FALSE); }

RECT RowRect(int i)
{
    RECT r = {kTableLeft, kRowsTop + i * kLineHeight, kTableLeft + kTableWidth, kRowsTop + (i + 1) * kLineHeight};
    return r;
}

// A row's cells as the board shows them; the dump writes the same texts.
void CellText(const Row& row, int column, Text& out)
{
    const Quotation& q = row.q;
    switch (column) {
    case 0: out.Add(q.code); break;
    case 1: out.Add(q.name); break;
    case 2: out.Fixed(q.previousClose, 3, false); break;
    case 3: out.Fixed(q.last, 3, false); break;
    case 4: out.Fixed(long(q.last) - q.previousClose, 3, true); break;
    case 5:
        out.Fixed(PercentHundredths(q.last - q.previousClose, q.previousClose), 2, true);
        out.Add('%');
        break;
    case 6: out.Fixed(q.high, 3, false); break;
    case 7: out.Fixed(q.low, 3, false); break;
    }
}

COLORREF CellColour(const Row& row, int column)
{
    const Quotation& q = row.q;
    switch (column) {
    case 0:
    case 1: return kLabel;
    case 2: return kFlat;
    case 6: return Trend(q.high, q.previousClose);
    case 7: return Trend(q.low, q.previousClose);
    default: return Trend(q.last, q.previousClose);
    }
}

void DrawRow(int i)
{
    const RECT r = RowRect(i);
    const Row& row = g_rows[i];
    Fill(r, row.marked ? g_screen.markedGround : g_screen.ground);
    for (int c = 0; c < kColumnCount; ++c) {
        Buffer<48> cell;
        CellText(row, c, cell.text);
        const int x = ColumnX(c);
        PutText(x, r.top, cell.text, CellColour(row, c), !kColumns[c].alignLeft);
    }
    Show(r);
}

void DrawTableHeader()
{
    RECT r = {kTableLeft, kTableTop, kTableLeft + kTableWidth, kTableTop + kLineHeight};
    Fill(r, g_screen.ground);
    for (int c = 0; c < kColumnCount; ++c) {
        const int x = ColumnX(c);
        PutText(x, kTableTop, kColumns[c].title, lstrlenA(kColumns[c].title), kAxis, !kColumns[c].alignLeft);
    }
    SelectObject(g_screen.dc, g_screen.frame);
    MoveToEx(g_screen.dc, kTableLeft, kTableTop + kLineHeight, nullptr);
    LineTo(g_screen.dc, kTableLeft + kTableWidth, kTableTop + kLineHeight);
    Show(r);
}

// The index line of market m: name, value, change and change in percent.
void IndexText(int m, Text& out)
{
    const IndexBoard& x = g_indices[m];
    out.Add(kIndexNames[m]);
    out.Add(' ');
    if (!x.known) {
        out.Add("--");
        return;
    }
    const long change = long(x.value.value) - x.value.previousClose;
    out.Fixed(x.value.value, 2, false);
    out.Add(' ');
    out.Fixed(change, 2, true);
    out.Add(' ');
    out.Fixed(PercentHundredths(change, x.value.previousClose), 2, true);
    out.Add('%');
}

void DrawIndex(int m)
{
    RECT r = {kTableLeft + m * 300, kIndexTop, kTableLeft + m * 300 + 296, kIndexTop + kLineHeight};
    Fill(r, g_screen.ground);
    Buffer<96> t;
    IndexText(m, t.text);
    const IndexBoard& x = g_indices[m];
    PutText(r.left, r.top, t.text, x.known ? Trend(x.value.value, x.value.previousClose) : kFlat);
    Show(r);
}

// The broadcast clock, "2026-12-18 09:30:12".
void ClockText(Text& out)
{
    if (!g_run.clockKnown) {
        out.Add("--");
        return;
    }
    const BroadcastTime& t = g_run.clock;
    out.Number(t.year);
    out.Add('-');
    out.TwoDigits(t.month);
    out.Add('-');
    out.TwoDigits(t.day);
    out.Add(' ');
    out.TwoDigits(t.hour);
    out.Add(':');
    out.TwoDigits(t.minute);
    out.Add(':');
    out.TwoDigits(t.second);
}

void DrawClock()
{
    RECT r = {kChartLeft, kIndexTop, kChartLeft + kChartWidth, kIndexTop + kLineHeight};
    Fill(r, g_screen.ground);
    Buffer<64> t;
    t.text.Add("广播时钟 ");
    ClockText(t.text);
    PutText(r.right, r.top, t.text, kLabel, true);
    Show(r);
}

RECT ChartRect(int m)
{
    const int top = kChartTop + m * (kChartHeight + kChartGap);
    RECT r = {kChartLeft, top, kChartLeft + kChartWidth, top + kChartHeight};
    return r;
}

// The intraday chart: time axis 09:30 to 15:00 with the midday break in the
// middle (minute 120 is 13:00), the previous close dashed, the index as a line.
void DrawChart(int m)
{
    const RECT r = ChartRect(m);
    Fill(r, g_screen.ground);
    HDC dc = g_screen.dc;
    const IndexBoard& x = g_indices[m];
    const int left = r.left + 4, right = r.right - 4;
    const int top = r.top + kLineHeight + 4, bottom = r.bottom - kLineHeight - 4;
    auto minuteX = [&](int minute) { return left + minute * (right - left) / (kTradingMinutes - 1); };

    SelectObject(dc, g_screen.frame);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, left, top, right + 1, bottom + 1);
    // 09:30, 10:30, 11:30/13:00, 14:00, 15:00.
    static const char* const kTimes[] = {"09:30", "10:30", "11:30/13:00", "14:00", "15:00"};
    for (int i = 0; i < 5; ++i) {
        const int at = i == 4 ? right : minuteX(i * 60);
        if (i > 0 && i < 4) {
            SelectObject(dc, i == 2 ? g_screen.axis : g_screen.frame);
            MoveToEx(dc, at, top + 1, nullptr);
            LineTo(dc, at, bottom);
        }
        SetTextAlign(dc, (i == 0 ? TA_LEFT : i == 4 ? TA_RIGHT : TA_CENTER) | TA_TOP);
        SetTextColor(dc, kAxis);
        TextOutA(dc, at, bottom + 2, kTimes[i], lstrlenA(kTimes[i]));
    }
    Buffer<128> title;
    title.text.Add(kIndexNames[m]);
    title.text.Add(" 分时走势  ");
    title.text.Number(x.points);
    title.text.Add(" 分钟");
    PutText(left, r.top + 2, title.text, kLabel);

    // The value range: every point and the previous close, with a margin.
    long low = 0, high = 0;
    bool any = false;
    auto include = [&](long v) {
        if (!any || v < low)
            low = v;
        if (!any || v > high)
            high = v;
        any = true;
    };
    if (x.known)
        include(x.value.previousClose);
    for (int i = 0; i < kTradingMinutes; ++i)
        if (x.hasPoint[i])
            include(x.point[i]);
    if (!any) {
        Show(r);
        return;
    }
    long margin = (high - low) / 10 + 1;
    low -= margin;
    high += margin;
    auto valueY = [&](long v) {
        return bottom - 1 - static_cast<int>(double(v - low) * double(bottom - top - 2) / double(high - low));
    };
    Buffer<32> label;
    label.text.Fixed(high, 2, false);
    PutText(right - 2, top + 1, label.text, kAxis, true);
    Buffer<32> label2;
    label2.text.Fixed(low, 2, false);
    PutText(right - 2, bottom - kLineHeight, label2.text, kAxis, true);
    if (x.known) {
        SelectObject(dc, g_screen.previousClose);
        const int y = valueY(x.value.previousClose);
        MoveToEx(dc, left + 1, y, nullptr);
        LineTo(dc, right, y);
    }
    // The line through the minutes that came; a missing minute breaks it.
    SelectObject(dc, g_screen.line);
    POINT run[kTradingMinutes];
    int n = 0;
    for (int i = 0; i <= kTradingMinutes; ++i) {
        if (i < kTradingMinutes && x.hasPoint[i]) {
            run[n].x = minuteX(i);
            run[n].y = valueY(x.point[i]);
            ++n;
            continue;
        }
        if (n == 1)
            SetPixel(dc, run[0].x, run[0].y, kLine);
        else if (n > 1)
            Polyline(dc, run, n);
        n = 0;
    }
    Show(r);
}

void DrawListTitle()
{
    RECT r = {kChartLeft, kListTop - kLineHeight - 2, kChartLeft + kChartWidth, kListTop - 2};
    Fill(r, g_screen.ground);
    PutText(r.left + 4, r.top, "短讯与公告", lstrlenA("短讯与公告"), kLabel);
    Show(r);
}

void StatusText(Text& out)
{
    int32_t packets = 0, decoded = 0;
    g_run.lib.TestResult(&packets, &decoded);
    const Counters& c = g_run.counters;
    out.Add("数据包 ");
    out.Number(packets);
    out.Add("  解码 ");
    out.Number(decoded);
    out.Add("  误包 ");
    out.Number(long(packets) - decoded);
    out.Add("  记录 ");
    out.Number(c.records);
    out.Add("  每秒 ");
    out.Number(c.perSecond);
    out.Add(" 条  无法解码 ");
    out.Number(c.undecodable);
    out.Add("  通知 ");
    out.Number(c.notifications);
    if (g_run.silenceNote[0]) {
        out.Add("  ");
        out.Add(g_run.silenceNote);
    }
}

void DrawStatus()
{
    RECT r = {0, kStatusTop - 2, kClientWidth, kClientHeight};
    Fill(r, g_screen.ground);
    SelectObject(g_screen.dc, g_screen.frame);
    MoveToEx(g_screen.dc, 0, kStatusTop - 3, nullptr);
    LineTo(g_screen.dc, kClientWidth, kStatusTop - 3);
    Buffer<512> t;
    StatusText(t.text);
    PutText(4, kStatusTop, t.text, kFlat);
    Show(r);
}

void DrawAll()
{
    RECT all = {0, 0, kClientWidth, kClientHeight};
    Fill(all, g_screen.ground);
    DrawIndex(0);
    DrawIndex(1);
    DrawClock();
    DrawTableHeader();
    for (int i = 0; i < g_rowCount; ++i)
        DrawRow(i);
    DrawChart(0);
    DrawChart(1);
    DrawListTitle();
    DrawStatus();
    Show(all);
}

bool CreateScreen(HWND window)
{
    HDC dc = GetDC(window);
    g_screen.dc = CreateCompatibleDC(dc);
    g_screen.bitmap = CreateCompatibleBitmap(dc, kClientWidth, kClientHeight);
    ReleaseDC(window, dc);
    if (!g_screen.dc || !g_screen.bitmap)
        return false;
    g_screen.oldBitmap = SelectObject(g_screen.dc, g_screen.bitmap);
    // The setup program's dialog font: 宋体, 9 points (12 pixels at 96 dpi).
    g_screen.font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "宋体");
    SelectObject(g_screen.dc, g_screen.font);
    SetBkMode(g_screen.dc, TRANSPARENT);
    g_screen.ground = CreateSolidBrush(kGround);
    g_screen.markedGround = CreateSolidBrush(kMarkedGround);
    g_screen.frame = CreatePen(PS_SOLID, 1, kFrame);
    g_screen.axis = CreatePen(PS_SOLID, 1, kAxis);
    g_screen.line = CreatePen(PS_SOLID, 1, kLine);
    g_screen.previousClose = CreatePen(PS_DOT, 1, kAxis);
    DrawAll();
    return true;
}

void DestroyScreen()
{
    if (!g_screen.dc)
        return;
    SelectObject(g_screen.dc, g_screen.oldBitmap);
    SelectObject(g_screen.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(g_screen.dc, GetStockObject(BLACK_PEN));
    HGDIOBJ objects[] = {g_screen.bitmap, g_screen.font, g_screen.ground, g_screen.markedGround, g_screen.frame,
                         g_screen.axis, g_screen.line, g_screen.previousClose};
    for (HGDIOBJ o : objects)
        if (o)
            DeleteObject(o);
    DeleteDC(g_screen.dc);
    g_screen = {};
}

// --- records into the board --------------------------------------------------------

// The row of a stock: found by market and code, else added in its market's
// place (by its row number in the table); null when the board is full.
int FindRow(int market, int segment, const char* code, bool* added)
{
    *added = false;
    for (int i = 0; i < g_rowCount; ++i)
        if (g_rows[i].market == market && lstrcmpA(g_rows[i].q.code, code) == 0)
            return i;
    if (g_rowCount == kRowCapacity)
        return -1;
    int at = 0;
    while (at < g_rowCount &&
           (g_rows[at].market < market || (g_rows[at].market == market && g_rows[at].segment <= segment)))
        ++at;
    memmove(&g_rows[at + 1], &g_rows[at], (g_rowCount - at) * sizeof g_rows[0]);
    ++g_rowCount;
    g_rows[at] = {};
    g_rows[at].market = market;
    g_rows[at].segment = segment;
    *added = true;
    return at;
}

void TakeQuotation(const InfoRecord& r, int market)
{
    Quotation q = {}; // zeros after the name's end too: rows are compared whole
    if (!ReadQuotation(r, &q)) {
        ++g_run.counters.undecodable;
        return;
    }
    bool added = false;
    const int i = FindRow(market, r.Segment, q.code, &added);
    if (i < 0)
        return; // more stocks than rows: the first ones stay
    Row& row = g_rows[i];
    const bool moved = added || memcmp(&row.q, &q, sizeof q) != 0;
    row.q = q;
    if (!moved)
        return;
    row.changedAt = GetTickCount();
    row.marked = !added;
    if (added) {
        // The rows below moved down one.
        for (int k = i; k < g_rowCount; ++k)
            DrawRow(k);
    } else {
        DrawRow(i);
    }
}

void TakeIndex(const InfoRecord& r, int m)
{
    IndexValue v;
    if (!ReadIndex(r, &v)) {
        ++g_run.counters.undecodable;
        return;
    }
    IndexBoard& x = g_indices[m];
    const bool closeMoved = !x.known || x.value.previousClose != v.previousClose;
    const bool moved = closeMoved || x.value.value != v.value;
    x.known = true;
    x.value = v;
    if (moved)
        DrawIndex(m);
    if (closeMoved)
        DrawChart(m);
}

void TakeMinute(const InfoRecord& r, int m)
{
    MinutePoint p;
    if (!ReadMinute(r, &p)) {
        ++g_run.counters.undecodable;
        return;
    }
    IndexBoard& x = g_indices[m];
    ++x.minuteRecords;
    if (x.hasPoint[p.minute] && x.point[p.minute] == p.value)
        return;
    if (!x.hasPoint[p.minute])
        ++x.points;
    x.hasPoint[p.minute] = true;
    x.point[p.minute] = p.value;
    DrawChart(m);
}

void TakeClock(const InfoRecord& r)
{
    BroadcastTime t;
    if (!ReadClock(r, &t)) {
        ++g_run.counters.undecodable;
        return;
    }
    g_run.clockKnown = true;
    g_run.clock = t;
    DrawClock();
}

// The time a message is listed with: the broadcast clock's ("--:--:--"
// before the first clock record; the PC's clock need not be the station's).
void MessageTime(Text& out)
{
    if (!g_run.clockKnown) {
        out.Add("--:--:--");
        return;
    }
    out.TwoDigits(g_run.clock.hour);
    out.Add(':');
    out.TwoDigits(g_run.clock.minute);
    out.Add(':');
    out.TwoDigits(g_run.clock.second);
}

// Lists a text of an item (a short message, with its number among the
// item's messages, or a whole notice with segment -1) unless the same item
// and number already show that text, which then stays where it is.
void ListMessage(vxl_u32 number, vxl_u8 infoClass, int segment, const char* text, int length)
{
    Buffer<kMessageBytes> line;
    MessageTime(line.text);
    line.text.Add(infoClass == 2 ? "  短讯 " : "  公告 ");
    line.text.Add(text, length);
    // The same text again: the time aside, nothing changes.
    for (int i = 0; i < g_messageCount; ++i) {
        const Message& old = g_messages[i];
        if (old.number == number && old.infoClass == infoClass && old.segment == segment &&
            lstrcmpA(old.text + 8, line.text.Chars() + 8) == 0)
            return;
    }
    if (g_messageCount == kMessageCapacity) {
        memmove(&g_messages[0], &g_messages[1], (kMessageCapacity - 1) * sizeof g_messages[0]);
        --g_messageCount;
        SendMessageA(g_run.list, LB_DELETESTRING, kMessageCapacity - 1, 0);
    }
    Message& m = g_messages[g_messageCount++];
    m.number = number;
    m.infoClass = infoClass;
    m.segment = segment;
    Text copy(m.text, sizeof m.text);
    copy.Add(line.text.Chars());
    // Newest on top; the list scrolls sideways to the longest line.
    SendMessageA(g_run.list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(m.text));
    SIZE extent = {};
    if (GetTextExtentPoint32A(g_screen.dc, m.text, lstrlenA(m.text), &extent) && extent.cx + 8 > g_run.listExtent) {
        g_run.listExtent = extent.cx + 8;
        SendMessageA(g_run.list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(g_run.listExtent), 0);
    }
}

int TextLength(const InfoRecord& r)
{
    int n = r.PayloadLength < VXL_PAYLOAD_SIZE ? r.PayloadLength : VXL_PAYLOAD_SIZE;
    int end = 0;
    while (end < n && r.Payload[end] != 0)
        ++end;
    return end;
}

Notice* FindNotice(const InfoRecord& r, bool start)
{
    Notice* free = nullptr;
    for (Notice& n : g_notices) {
        if (n.inUse && n.number == r.Number && n.infoClass == r.Class)
            return &n;
        if (!n.inUse && !free)
            free = &n;
    }
    if (!start)
        return nullptr;
    if (!free)
        free = &g_notices[0]; // more notice items at once than entries: the first gives way
    free->inUse = true;
    free->number = r.Number;
    free->infoClass = r.Class;
    free->nextPart = -1;
    free->length = 0;
    return free;
}

// A part of a notice (classes 4 and 5): Segment numbers the parts from 0,
// every part but the last has Segmented 1; a part out of turn drops the
// notice until the next part 0.
void TakeNoticePart(const InfoRecord& r)
{
    if (r.Segment < 0 || !(r.Flags & VXL_FLAG_LENGTH)) {
        ++g_run.counters.undecodable;
        return;
    }
    const int length = TextLength(r);
    const bool last = r.Segmented == 0;
    if (r.Segment == 0 && last) {
        ListMessage(r.Number, r.Class, -1, reinterpret_cast<const char*>(r.Payload), length);
        return;
    }
    Notice* n = FindNotice(r, r.Segment == 0);
    if (!n)
        return;
    if (r.Segment == 0) {
        n->nextPart = 0;
        n->length = 0;
    }
    if (r.Segment != n->nextPart || n->length + length > kNoticeBytes) {
        n->nextPart = -1;
        return;
    }
    memcpy(n->text + n->length, r.Payload, length);
    n->length += length;
    ++n->nextPart;
    if (last) {
        ListMessage(r.Number, r.Class, -1, n->text, n->length);
        n->inUse = false;
    }
}

void TakeRecord(const InfoRecord& r)
{
    int m = QuotationMarket(r);
    if (m != kNoMarket) {
        TakeQuotation(r, m);
    } else if ((m = IndexMarket(r)) >= 0) {
        TakeIndex(r, m);
    } else if ((m = MinuteMarket(r)) >= 0) {
        TakeMinute(r, m);
    } else if (IsItem(r, kClockItem)) {
        TakeClock(r);
    } else if (r.Class == 4 || r.Class == 5) {
        TakeNoticePart(r);
    } else if (r.Class == 2 && r.Number <= 7) {
        ListMessage(r.Number, r.Class, r.Segment, reinterpret_cast<const char*>(r.Payload), TextLength(r));
    }
    // Anything else is an item this board does not show.
}

void AgeMarks();

void FetchRecords()
{
    const int32_t n = g_run.lib.ReceiveInfo();
    for (int32_t i = 0; i < n; ++i) {
        InfoRecord r;
        if (!g_run.lib.DataAcquisition(i, &r))
            break;
        ++g_run.counters.records;
        if (g_run.recordsFile != INVALID_HANDLE_VALUE) {
            DWORD done = 0;
            WriteFile(g_run.recordsFile, &r, sizeof r, &done, nullptr);
        }
        TakeRecord(r);
    }
    // Here too, not only on the timer: WM_TIMER comes only when no other
    // message waits, and notifications may keep the queue busy.
    AgeMarks();
}

// --- the dump: what the window shows, as text ----------------------------------

HANDLE g_dumpFile = INVALID_HANDLE_VALUE;

void DumpLine(const Text& t)
{
    if (g_dumpFile == INVALID_HANDLE_VALUE)
        return;
    DWORD done = 0;
    WriteFile(g_dumpFile, t.Chars(), static_cast<DWORD>(t.Length()), &done, nullptr);
    WriteFile(g_dumpFile, "\r\n", 2, &done, nullptr);
}

bool OpenDump()
{
    if (!g_run.options.dump)
        return false;
    g_dumpFile = CreateFileA(g_run.options.dump, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return g_dumpFile != INVALID_HANDLE_VALUE;
}

void CloseDump()
{
    if (g_dumpFile != INVALID_HANDLE_VALUE)
        CloseHandle(g_dumpFile);
    g_dumpFile = INVALID_HANDLE_VALUE;
}

// The last error or note, as the dump's error line.
void DumpProblem()
{
    if (!g_run.problem[0])
        return;
    Buffer<1200> t;
    t.text.Add("error\t");
    t.text.Add(g_run.problem);
    DumpLine(t.text);
}

// Tab-separated lines: the window's title, the clock, each index with its
// chart's points, each row's cells as drawn, the list's lines, the status line.
void DumpBoard()
{
    if (!OpenDump())
        return;
    Buffer<256> title;
    GetWindowTextA(g_run.window, title.bytes, sizeof title.bytes);
    Buffer<300> line;
    line.text.Add("title\t");
    line.text.Add(title.bytes);
    DumpLine(line.text);
    Buffer<64> clock;
    clock.text.Add("clock\t");
    ClockText(clock.text);
    DumpLine(clock.text);
    for (int m = 0; m < 2; ++m) {
        Buffer<160> t;
        t.text.Add("index\t");
        IndexText(m, t.text);
        t.text.Add("\tpoints ");
        t.text.Number(g_indices[m].points);
        t.text.Add("\tminute_records ");
        t.text.Number(g_indices[m].minuteRecords);
        DumpLine(t.text);
    }
    for (int i = 0; i < g_rowCount; ++i) {
        Buffer<256> t;
        t.text.Add("row\t");
        t.text.Add(kMarketNames[g_rows[i].market]);
        for (int c = 0; c < kColumnCount; ++c) {
            t.text.Add('\t');
            CellText(g_rows[i], c, t.text);
        }
        DumpLine(t.text);
    }
    const int listed = static_cast<int>(SendMessageA(g_run.list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < listed; ++i) {
        static char text[kMessageBytes + 16];
        Buffer<kMessageBytes + 16> t;
        t.text.Add("message\t");
        const LRESULT n = SendMessageA(g_run.list, LB_GETTEXTLEN, i, 0);
        if (n >= 0 && n < static_cast<LRESULT>(sizeof text)) {
            SendMessageA(g_run.list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            t.text.Add(text);
        }
        DumpLine(t.text);
    }
    DumpProblem();
    Buffer<512> status;
    status.text.Add("status\t");
    StatusText(status.text);
    DumpLine(status.text);
    CloseDump();
}

// --- errors -------------------------------------------------------------------------

// An error: a message box (unless --no-box) and, with --dump, the dump file.
void Fail(const char* text)
{
    Text kept(g_run.problem, sizeof g_run.problem);
    kept.Add(text);
    if (OpenDump()) {
        DumpProblem();
        CloseDump();
    }
    if (!g_run.options.noBox)
        MessageBoxA(g_run.window, text, "RcvBoard 行情看板", MB_OK | MB_ICONSTOP);
}

// --- the configuration, read only to explain InitRcv's result ---------------------

const char kConfigFile[] = "vxlrcv6.ini";
const char kCardSection[] = "Vexlor图文接收卡 VXL_CARD";

struct ConfigView {
    char path[MAX_PATH + sizeof kConfigFile + 1];
    bool exists;
    int port, irq, magazine, channel;
};
// As read at start-up, just before InitRcv read the same file.
ConfigView g_config = {};

void ReadConfig(ConfigView* c)
{
    char dir[MAX_PATH] = "";
    GetWindowsDirectoryA(dir, sizeof dir);
    Text path(c->path, sizeof c->path);
    path.Add(dir);
    path.Add('\\');
    path.Add(kConfigFile);
    c->exists = GetFileAttributesA(c->path) != INVALID_FILE_ATTRIBUTES;
    c->port = static_cast<int>(GetPrivateProfileIntA(kCardSection, "口地址PORT", 736, kConfigFile) & 0xFFFF);
    c->irq = static_cast<int>(GetPrivateProfileIntA(kCardSection, "中断号IRQX", 10, kConfigFile));
    c->magazine = static_cast<int>(GetPrivateProfileIntA(kCardSection, "杂志号MAGAZINE", 1, kConfigFile) & 0xFF);
    c->channel = static_cast<int>(GetPrivateProfileIntA(kCardSection, "频道号TVCHANNEL", 40, kConfigFile));
}

// InitRcv's result explained in RcvExample's words; kExitOk to go on.
int ExplainInit(int32_t result, const ConfigView& c)
{
    Buffer<sizeof c.path + 64> where;
    if (c.exists) {
        where.text.Add(c.path);
    } else {
        where.text.Add("the library's defaults; ");
        where.text.Add(c.path);
        where.text.Add(" is absent");
    }
    static char text[1024];
    switch (result) {
    case VXL_INIT_BAD_PORT:
        wsprintfA(text, "error: bad configuration: base port %d (from %s) is neither 480 (1E0) nor 736 (2E0)", c.port,
                  where.text.Chars());
        Fail(text);
        return kExitBadConfig;
    case VXL_INIT_BAD_IRQ:
        wsprintfA(text, "error: bad configuration: interrupt line %d (from %s) is none of 5, 7, 10, 11, 12, 15",
                  c.irq, where.text.Chars());
        Fail(text);
        return kExitBadConfig;
    case VXL_INIT_BAD_MAGAZINE:
        wsprintfA(text, "error: bad configuration: magazine %d (from %s) is above 7", c.magazine, where.text.Chars());
        Fail(text);
        return kExitBadConfig;
    case VXL_INIT_NO_CARD:
        wsprintfA(text, "error: no receiver card answered at port %X (from %s)", c.port, where.text.Chars());
        Fail(text);
        return kExitNoCard;
    case VXL_CARD_KIND_4:
        // The board reads on the card's notification, which this card never sends.
        wsprintfA(text, "error: card kind 4 (answers in its upper register window; the library sets up no "
                        "interrupts for it: use RcvExample --poll)");
        Fail(text);
        return kExitNoInterrupts;
    }
    return kExitOk;
}

constexpr UINT_PTR kStopTimer = 1;
constexpr UINT_PTR kSecondTimer = 2;
constexpr UINT_PTR kMarkTimer = 3;
constexpr UINT_PTR kHintTimer = 4;
constexpr UINT_PTR kPollTimer = 5;
constexpr UINT kPollMs = 200;

// No notification for a while: read once by polling, which tells the two
// usual causes apart (in RcvExample's words). A card that has data but does
// not interrupt is then read on a timer, so that the board still shows it.
void DiagnoseSilence()
{
    g_run.lib.CtrlIntr(0);
    FetchRecords();
    int32_t packets = 0, decoded = 0;
    g_run.lib.TestResult(&packets, &decoded);
    const ConfigView& c = g_config;
    if (packets > 0) {
        SetTimer(g_run.window, kPollTimer, kPollMs, nullptr); // interrupts stay off while polling
        wsprintfA(g_run.silenceNote, "无中断通知（中断号 %d），改为定时查询", c.irq);
        DrawStatus();
        static char text[512];
        wsprintfA(text, "note: data arrives when polled, but no notification from the driver: interrupt line %d may "
                        "not be the card's, or the driver is missing; the board now reads the card on a timer",
                  c.irq);
        Fail(text);
        return;
    }
    g_run.lib.CtrlIntr(1);
    wsprintfA(g_run.silenceNote, "没有数据：频道 %d 杂志号 %d 无信号或设置有误", c.channel, c.magazine);
    DrawStatus();
}

// --- the window ------------------------------------------------------------------------

// Clears the marks of rows that changed long enough ago.
void AgeMarks()
{
    const DWORD now = GetTickCount();
    for (int i = 0; i < g_rowCount; ++i) {
        if (g_rows[i].marked && now - g_rows[i].changedAt >= kMarkMs) {
            g_rows[i].marked = false;
            DrawRow(i);
        }
    }
}

void EverySecond()
{
    Counters& c = g_run.counters;
    const DWORD now = GetTickCount();
    const DWORD elapsed = now - c.lastSecond;
    if (elapsed > 0)
        c.perSecond = static_cast<long>((c.records - c.recordsAtLastSecond) * 1000.0 / elapsed + 0.5);
    c.recordsAtLastSecond = c.records;
    c.lastSecond = now;
    DrawStatus();
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == g_run.notifyMessage && message != 0) {
        // The card has data: its requests stay off while it is drained, and
        // CtrlIntr(1) re-arms the driver and the card for the next one.
        ++g_run.counters.notifications;
        g_run.lib.CtrlIntr(0);
        FetchRecords();
        g_run.lib.CtrlIntr(1);
        return 0;
    }
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (g_screen.dc)
            BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                   ps.rcPaint.bottom - ps.rcPaint.top, g_screen.dc, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // the paint covers everything
    case WM_CTLCOLORLISTBOX:
        SetTextColor(reinterpret_cast<HDC>(wParam), kFlat);
        SetBkColor(reinterpret_cast<HDC>(wParam), kGround);
        return reinterpret_cast<LRESULT>(g_screen.ground);
    case WM_TIMER:
        if (wParam == kStopTimer)
            PostMessageA(window, WM_CLOSE, 0, 0);
        else if (wParam == kSecondTimer)
            EverySecond();
        else if (wParam == kMarkTimer)
            AgeMarks();
        else if (wParam == kPollTimer)
            FetchRecords();
        else if (wParam == kHintTimer) {
            KillTimer(window, kHintTimer);
            if (g_run.counters.notifications == 0)
                DiagnoseSilence();
        }
        return 0;
    case WM_CLOSE:
        DumpBoard();
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The window: fixed size, the client area kClientWidth x kClientHeight.
HWND CreateBoardWindow(HINSTANCE instance)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "RcvBoard";
    if (!RegisterClassA(&wc))
        return nullptr;
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT r = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRect(&r, style, FALSE);
    return CreateWindowExA(0, wc.lpszClassName, "RcvBoard 行情看板 - 按 VxlRcv 虚拟卡默认广播的格式解码", style,
                           CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                           instance, nullptr);
}

HWND CreateMessageList(HWND window, HINSTANCE instance)
{
    HWND list = CreateWindowExA(0, "LISTBOX", "",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT | LBS_NOSEL,
                                kChartLeft, kListTop, kChartWidth, kListHeight, window, nullptr, instance, nullptr);
    if (list)
        SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(g_screen.font), FALSE);
    return list;
}

// --- start-up --------------------------------------------------------------------------

int LoadReceiverLibrary(const char* name, Library* lib)
{
    static char text[1024];
    lib->module = LoadLibraryA(name);
    if (!lib->module) {
        wsprintfA(text, "error: cannot load the receiver library %s (Windows error %lu); put VxlRcv.dll next to "
                        "this program or on the PATH",
                  name, GetLastError());
        Fail(text);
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
        {"RegisterInfo", reinterpret_cast<FARPROC*>(&lib->RegisterInfo)},
        {"RetrieveCard", reinterpret_cast<FARPROC*>(&lib->RetrieveCard)},
    };
    for (const Binding& b : bindings) {
        *b.slot = GetProcAddress(lib->module, b.name);
        if (!*b.slot) {
            wsprintfA(text, "error: %s has no export %s (not the application build of the receiver library?)", name,
                      b.name);
            Fail(text);
            return kExitNoExport;
        }
    }
    return kExitOk;
}

bool LiteralsAreGbk()
{
    const char mouth[] = "口";
    return sizeof mouth == 3 && static_cast<unsigned char>(mouth[0]) == 0xBF &&
           static_cast<unsigned char>(mouth[1]) == 0xDA;
}

int BoardMain(HINSTANCE instance, int show)
{
    if (!LiteralsAreGbk()) {
        MessageBoxA(nullptr,
                    "error: this program was compiled without GBK string literals; rebuild it with "
                    "-fexec-charset=GBK (examples/Makefile does)",
                    "RcvBoard", MB_OK | MB_ICONSTOP);
        return kExitNotGbk;
    }
    const int argc = SplitCommandLine(GetCommandLineA());
    if (!ParseOptions(argc, g_argv, &g_run.options)) {
        MessageBoxA(nullptr,
                    "usage: RcvBoard [--seconds N] [--dump FILE] [--records FILE] [--no-box] [--library PATH]",
                    "RcvBoard", MB_OK | MB_ICONINFORMATION);
        return kExitUsage;
    }
    g_run.instance = instance;
    g_run.recordsFile = INVALID_HANDLE_VALUE;
    int rc = LoadReceiverLibrary(g_run.options.library, &g_run.lib);
    if (rc != kExitOk)
        return rc;

    g_run.window = CreateBoardWindow(instance);
    if (!g_run.window || !CreateScreen(g_run.window)) {
        static char text[256];
        wsprintfA(text, "error: cannot create the board's window (Windows error %lu)", GetLastError());
        Fail(text);
        return kExitNoWindow;
    }
    g_run.list = CreateMessageList(g_run.window, instance);
    g_run.notifyMessage = RegisterWindowMessageA("RcvBoard.CardData");
    if (g_run.notifyMessage == 0)
        g_run.notifyMessage = WM_APP + 1;

    ReadConfig(&g_config);
    const int32_t result = g_run.lib.InitRcv(g_run.window, g_run.notifyMessage);
    rc = ExplainInit(result, g_config);
    if (rc != kExitOk) {
        if (rc != kExitNoCard)
            g_run.lib.RetrieveCard();
        DestroyWindow(g_run.window);
        return rc;
    }
    // What the board shows besides the configured items: the quotations,
    // and the indices and minute data, which are sub-items that a
    // registered item does not bring by itself.
    for (const Item& item : kQuotationItems)
        g_run.lib.RegisterInfo(static_cast<vxl_i32>(item.number), item.infoClass);
    for (int m = 0; m < 2; ++m) {
        g_run.lib.RegisterInfo(static_cast<vxl_i32>(kIndexItems[m].number), kIndexItems[m].infoClass);
        g_run.lib.RegisterInfo(static_cast<vxl_i32>(kMinuteItems[m].number), kMinuteItems[m].infoClass);
    }
    if (g_run.options.records)
        g_run.recordsFile = CreateFileA(g_run.options.records, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);

    ShowWindow(g_run.window, show);
    UpdateWindow(g_run.window);
    g_run.counters.lastSecond = GetTickCount();
    SetTimer(g_run.window, kSecondTimer, 1000, nullptr);
    SetTimer(g_run.window, kMarkTimer, 200, nullptr);
    SetTimer(g_run.window, kHintTimer, 3000, nullptr);
    if (g_run.options.seconds > 0)
        SetTimer(g_run.window, kStopTimer, g_run.options.seconds * 1000, nullptr);

    const DWORD start = GetTickCount();
    const DWORD runMs = g_run.options.seconds * 1000;
    bool closing = false;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        // WM_TIMER comes only when no other message waits; a card that keeps
        // the queue full would never let the stop timer fire.
        if (!closing && runMs > 0 && GetTickCount() - start >= runMs) {
            closing = true;
            PostMessageA(g_run.window, WM_CLOSE, 0, 0);
        }
    }
    g_run.lib.RetrieveCard(); // idle the card's decoder
    if (g_run.recordsFile != INVALID_HANDLE_VALUE)
        CloseHandle(g_run.recordsFile);
    DestroyScreen();
    return kExitOk;
}

} // namespace

// The process starts here (the link names this function as the entry
// point): what a C runtime's start-up would hand WinMain, then ExitProcess.
extern "C" void BoardStart()
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
    ExitProcess(static_cast<UINT>(BoardMain(GetModuleHandleA(nullptr), show)));
}
