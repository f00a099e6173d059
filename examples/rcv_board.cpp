// RcvBoard: a quote terminal of the late 1990s on the card's records, the
// program the card exists for, written as an application developer writes
// one against VxlRcv.dll.
//
// The whole market the station sends (Shanghai and Shenzhen, A and B
// shares), a page at a time: market views and a watch list, sorting by any
// column, a cursor row, code entry by digits or the pinyin initials of a
// name, one stock's view with its intraday chart, its daily candlesticks
// from the day files; the two indices with their intraday charts and
// volume; the short messages and notices; the broadcast clock, the trading
// phase and a status line with the library's counters. It decodes the
// layouts of the virtual card's default broadcast (docs/broadcast.md, the
// kit's vxlquote.h), as its title says: a real station's layout is its
// operator's. Every day is kept in day files (docs/day-files.md).
//
// Interrupt-driven, as the guide teaches: InitRcv(window, message) with the
// terminal's own window, and on every notification
//
//     CtrlIntr(0); n = ReceiveInfo(); DataAcquisition(0 .. n-1); CtrlIntr(1);
//
// The records are taken by the terminal's market (terminal/market.cpp,
// plain C++ without windows.h), which tells this file what to draw through
// its hooks (MarketEvents). Records only change the terminal's tables; a
// row is drawn only when it is on the page shown, into an off-screen
// bitmap, and only the changed rectangles are copied to the screen: the
// work per record does not grow with the market.
//
// For the era's PCs: i486 code, only functions that Windows 95 exports
// (USER32, GDI32, KERNEL32; the board is drawn with GDI, the list is a
// USER32 list box), MSVCRT.DLL for memcpy and friends. Integers only on the
// paths of records and points (32 bits, ranges checked; MulDiv for a scaled
// product). No heap: every table has a fixed size (the memory budget is in
// the guide), so it runs for days in constant memory. Its own entry point
// (BoardStart) stands in for a C runtime's start-up.
//
// Options (the guide lists them): --seconds N, --dump FILE, --records FILE,
// --no-box, --library PATH, --days DIR, --watch FILE, --size WxH|max, --keys LIST,
// --stop-file FILE.
//
// Texts are GBK (code page 936): compile with -fexec-charset=GBK.
#include <windows.h>

#include <stdint.h>
#include <string.h>

#include "driver_reason.h"
#include "rcv_common.h"
#include "terminal/market.h"
#include "vxlquote.h"
#include "vxlrcv.h"

#ifndef VXL_INIT_SETUP_INCOMPLETE
#define VXL_INIT_SETUP_INCOMPLETE 5
#endif
#ifndef VXL_INIT_NET_LISTENING
#define VXL_INIT_NET_LISTENING 6
#endif

namespace {

using namespace rcv;
using namespace terminal;

// --- options ---------------------------------------------------------------------

struct Options {
    const char* library = "VxlRcv.dll";
    const char* dump = nullptr;
    const char* records = nullptr;
    const char* days = nullptr;  // default: "days" beside the program
    const char* watch = nullptr; // default: "watch.txt" beside the program
    const char* keys = nullptr;
    const char* stopFile = nullptr; // --stop-file: close once this file exists
    DWORD seconds = 0;
    int width = 800, height = 600; // client area at start
    bool noBox = false;
    bool maximized = false; // --size max: the whole screen
};

// The command line split into arguments in place: blanks separate them,
// double quotes group them (the program's name comes first and is skipped).
// Neither byte of a GBK character is a blank or a quote.
constexpr int kMaxArguments = 24;
char g_commandLine[2048];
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

// A decimal number of at most `limit`, up to `end` (0: the string's end).
bool ParseNumber(const char* s, char end, long limit, long* out)
{
    long v = 0;
    const char* c = s;
    for (; *c && *c != end; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        const long digit = *c - '0';
        if (v > (limit - digit) / 10)
            return false; // beyond the limit (checked before it could overflow)
        v = v * 10 + digit;
    }
    *out = v;
    return c != s;
}

bool ParseOptions(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (Same(a, "--no-box")) {
            o->noBox = true;
            continue;
        }
        if (!v)
            return false;
        ++i;
        long n = 0;
        if (Same(a, "--seconds")) {
            if (!ParseNumber(v, 0, 1000000, &n))
                return false;
            o->seconds = static_cast<DWORD>(n);
        } else if (Same(a, "--size") && Same(v, "max")) {
            o->maximized = true;
        } else if (Same(a, "--size")) {
            const char* x = v;
            while (*x && *x != 'x')
                ++x;
            long h = 0;
            if (!*x || !ParseNumber(v, 'x', 4096, &n) || !ParseNumber(x + 1, 0, 4096, &h) || n < 320 || h < 240)
                return false;
            o->width = static_cast<int>(n);
            o->height = static_cast<int>(h);
        } else if (Same(a, "--dump")) {
            o->dump = v;
        } else if (Same(a, "--records")) {
            o->records = v;
        } else if (Same(a, "--library")) {
            o->library = v;
        } else if (Same(a, "--days")) {
            o->days = v;
        } else if (Same(a, "--watch")) {
            o->watch = v;
        } else if (Same(a, "--keys")) {
            o->keys = v;
        } else if (Same(a, "--stop-file")) {
            o->stopFile = v;
        } else {
            return false;
        }
    }
    return true;
}

// --- the market ---------------------------------------------------------------------

// The stocks, indices, messages and the clock are the market's
// (terminal/market.h); the terminal shows them under these names.
Stock (&g_stocks)[kStockCapacity] = g_market.stocks;
int& g_stockCount = g_market.stockCount;
IndexBoard (&g_indices)[2] = g_market.indices;
Message (&g_messages)[kMessageCapacity] = g_market.messages;

struct Counters {
    long notifications;
    long records;
    long recordsAtLastSecond;
    DWORD lastSecond;
    long perSecond;
    long rowDraws;    // rows drawn because a record changed them
};

// --- views --------------------------------------------------------------------------------

enum View { kViewShanghaiA, kViewShenzhenA, kViewShanghaiB, kViewShenzhenB, kViewWatch, kViews };
constexpr const char* kViewNames[kViews] = {"沪A", "深A", "沪B", "深B", "自选"};
constexpr const char* kMarketNames[VXQ_MARKETS] = {"沪A", "深A", "沪B", "深B"};
constexpr const char* kIndexNames[2] = {"上证综指", "深证成指"};

enum Screen { kScreenMarket, kScreenStock, kScreenCandles };

// The columns of the market view.
enum ColumnId { kCode, kName, kClose, kLast, kChange, kPercent, kHigh, kLow, kVolume, kColumnCount };
struct Column {
    const char* title;
    int width; // pixels
    bool alignLeft;
};
constexpr Column kColumns[kColumnCount] = {
    {"代码", 52, true},   {"名称", 70, true},   {"昨收", 68, false}, {"最新", 68, false}, {"涨跌", 66, false},
    {"涨幅", 72, false},  {"最高", 68, false},  {"最低", 68, false}, {"成交量", 80, false},
};

constexpr int kWatchCapacity = 64;
struct Watch {
    int count;
    vxl_u8 market[kWatchCapacity];
    char code[kWatchCapacity][7];
};

struct ViewState {
    int view;
    int screen;
    int sortColumn;
    bool descending;
    int page, pages;
    int cursor;          // position in the view's order
    int rows[kStockCapacity]; // the view's stocks (indices into g_stocks), in its order
    int rowCount;
    int shownAt[kStockCapacity]; // a stock's line on the page, -1: not on it
    bool dirty;          // the order must be rebuilt (a new stock, a sort)
    char stockCode[7];   // the stock of the stock view and candlesticks
    vxl_u8 stockMarket;
    char jump[16];       // code entry: what was typed
    int jumpLength;
    bool jumpOpen;
};
ViewState g_view;
Watch g_watch;

// --- the day files ----------------------------------------------------------------------

struct Days {
    char dir[MAX_PATH];
    bool ready;          // the folder exists and is this instance's
    HANDLE lock;         // held while the program runs: one writer per folder
    int lastMinute;      // broadcast minute of day of the last write (-1 none)
    char date[9];        // the trading day being kept, "YYYYMMDD"
    long writes, failures;
    char note[160];
};
Days g_days;

// Daily candlesticks of one stock, read from the day files.
constexpr int kCandleCapacity = 120;
struct Candle {
    char date[9];
    vxl_i32 open, high, low, close;
    vxl_u32 volume;
};
Candle g_candles[kCandleCapacity];
int g_candleCount = 0;

// --- the run --------------------------------------------------------------------------------

struct Run {
    Options options;
    Library lib;
    HINSTANCE instance;
    HWND window;
    HWND list;
    bool visible;
    UINT notifyMessage;
    HANDLE recordsFile;
    Counters counters;
    char silenceNote[256];
    char problem[1024]; // the last error or note, for the dump
    int listExtent;
    char programDir[MAX_PATH];
    const char* codePageNote;
};
constinit Run g_run = {};

// --- layout ------------------------------------------------------------------------------

constexpr int kLineHeight = 16;

// Where everything goes, from the client area's size: the market table on
// the left with the charts and the list to its right when the window is
// wide; when narrow, the table spans the width and the charts and the list
// share a strip below it. Rows per page follow the height.
struct Layout {
    int width, height;
    RECT top;         // indices, phase, clock
    RECT tabs;        // view tabs, sort, page
    RECT header;      // column titles
    RECT rows;        // the page's rows
    int rowsPerPage;
    int columns;      // columns that fit
    RECT chart[2];
    RECT listTitle;
    RECT list;
    RECT status;
    RECT detail;      // the stock view and the candlesticks: the rows' and header's place
};
Layout g_layout;

// A row's width: its columns and the limit's mark after them.
constexpr int kMarkWidth = 36;
int TableWidth(int columns)
{
    int w = 8 + kMarkWidth;
    for (int c = 0; c < columns; ++c)
        w += kColumns[c].width;
    return w;
}

void ComputeLayout(int width, int height)
{
    Layout& l = g_layout;
    l.width = width;
    l.height = height;
    l.top = {0, 2, width, 2 + kLineHeight};
    l.status = {0, height - kLineHeight - 4, width, height};
    const bool wide = width >= TableWidth(kColumnCount) + 300;
    int tableRight = width;
    int tableBottom = l.status.top - 2;
    if (wide) {
        tableRight = TableWidth(kColumnCount) + 4;
        const int chartLeft = tableRight + 4;
        const int chartHeight = (height - 2 * kLineHeight) / 4;
        l.chart[0] = {chartLeft, l.top.bottom + 4, width - 4, l.top.bottom + 4 + chartHeight};
        l.chart[1] = {chartLeft, l.chart[0].bottom + 6, width - 4, l.chart[0].bottom + 6 + chartHeight};
        l.listTitle = {chartLeft, l.chart[1].bottom + 4, width - 4, l.chart[1].bottom + 4 + kLineHeight};
        l.list = {chartLeft, l.listTitle.bottom + 2, width - 4, l.status.top - 4};
    } else {
        // The strip below the table: two charts and the list side by side.
        const int strip = height >= 560 ? 170 : 132;
        tableBottom = l.status.top - strip - 4;
        const int third = (width - 16) / 3;
        const int top = tableBottom + 4;
        l.chart[0] = {4, top, 4 + third, l.status.top - 4};
        l.chart[1] = {8 + third, top, 8 + 2 * third, l.status.top - 4};
        l.listTitle = {12 + 2 * third, top, width - 4, top + kLineHeight};
        l.list = {12 + 2 * third, l.listTitle.bottom + 2, width - 4, l.status.top - 4};
    }
    l.tabs = {4, l.top.bottom + 4, tableRight, l.top.bottom + 4 + kLineHeight};
    l.header = {4, l.tabs.bottom + 2, tableRight, l.tabs.bottom + 2 + kLineHeight};
    l.rows = {4, l.header.bottom + 2, tableRight, tableBottom};
    l.rowsPerPage = (l.rows.bottom - l.rows.top) / kLineHeight;
    if (l.rowsPerPage < 1)
        l.rowsPerPage = 1;
    l.rows.bottom = l.rows.top + l.rowsPerPage * kLineHeight;
    l.columns = kColumnCount;
    while (l.columns > 2 && TableWidth(l.columns) > tableRight - 4)
        --l.columns;
    l.detail = {4, l.header.top, tableRight, tableBottom};
}

// --- the screen -------------------------------------------------------------------------

// Colours of a Chinese quote screen: black ground, red up, green down.
constexpr COLORREF kGround = RGB(0, 0, 0);
constexpr COLORREF kMarkedGround = RGB(0, 0, 96);
constexpr COLORREF kCursorGround = RGB(64, 64, 64);
constexpr COLORREF kRise = RGB(255, 64, 64);
constexpr COLORREF kFall = RGB(0, 208, 0);
constexpr COLORREF kFlat = RGB(224, 224, 224);
constexpr COLORREF kLabel = RGB(255, 255, 0);
constexpr COLORREF kFrame = RGB(128, 0, 0);
constexpr COLORREF kAxis = RGB(160, 160, 160);
constexpr COLORREF kLine = RGB(255, 255, 255);
constexpr COLORREF kVolumeBar = RGB(0, 160, 224);
constexpr COLORREF kHalted = RGB(128, 128, 128);
constexpr COLORREF kLimit = RGB(255, 0, 255);

// How long a changed row stays marked.
constexpr DWORD kMarkMs = 250;

struct Surface {
    HDC dc; // the off-screen copy of the client area
    HBITMAP bitmap;
    HGDIOBJ oldBitmap;
    int width, height; // the bitmap's
    HFONT font;
    HBRUSH ground, markedGround, cursorGround, volume, rise, fall;
    HPEN frame, axis, line, previousClose, risePen, fallPen;
};
Surface g_screen;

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

void Show(const RECT& r) { InvalidateRect(g_run.window, &r, FALSE); }

// The daily limits: 10 % of the previous close (5 % for an ST stock),
// rounded to the tick of 0.01: in 1/1000 units a multiple of 10.
vxl_i32 LimitMove(const Stock& s)
{
    const bool st = s.name[0] == 'S' && s.name[1] == 'T';
    const vxl_u32 close = static_cast<vxl_u32>(s.previousClose);
    const vxl_u32 ticks = st ? (close + 100u) / 200u : (close + 50u) / 100u; // of 0.01 (10 units)
    return static_cast<vxl_i32>(ticks * 10u);
}
// (Differences of two prices of 0 .. 0x7FFFFFFF fit 32 bits; sums need not.)
bool AtLimitUp(const Stock& s) { return !s.halted && LimitMove(s) > 0 && s.last - s.previousClose >= LimitMove(s); }
bool AtLimitDown(const Stock& s)
{
    return !s.halted && LimitMove(s) > 0 && s.previousClose - s.last >= LimitMove(s);
}

// A percentage "+1.23%", or out of range.
void PercentText(vxl_i32 change, vxl_i32 base, Text& out)
{
    vxl_i32 hundredths = 0;
    if (!VxqPercentHundredths(change, base, &hundredths)) {
        out.Add(change < 0 ? "-超限" : "+超限");
        return;
    }
    out.Fixed(hundredths, 2, true);
    out.Add('%');
}

// A stock's cells as the terminal shows them; the dump writes the same texts.
void CellText(const Stock& s, int column, Text& out)
{
    if (s.halted && column >= kLast && column <= kLow) {
        out.Add(column == kLast ? "停牌" : "--");
        return;
    }
    switch (column) {
    case kCode: out.Add(s.code); break;
    case kName: out.Add(s.name); break;
    case kClose: out.Fixed(s.previousClose, 3, false); break;
    case kLast: out.Fixed(s.last, 3, false); break;
    case kChange: out.Fixed(s.last - s.previousClose, 3, true); break;
    case kPercent: PercentText(s.last - s.previousClose, s.previousClose, out); break;
    case kHigh: out.Fixed(s.high, 3, false); break;
    case kLow: out.Fixed(s.low, 3, false); break;
    case kVolume:
        if (s.hasDay)
            out.Unsigned(s.volume);
        else
            out.Add("--");
        break;
    }
}

COLORREF CellColour(const Stock& s, int column)
{
    if (s.halted && column >= kLast)
        return kHalted;
    switch (column) {
    case kCode:
    case kName: return kLabel;
    case kClose:
    case kVolume: return kFlat;
    case kHigh: return Trend(s.high, s.previousClose);
    case kLow: return Trend(s.low, s.previousClose);
    default: return Trend(s.last, s.previousClose);
    }
}

// --- the view's order ----------------------------------------------------------------

bool InView(int stock, int view)
{
    const Stock& s = g_stocks[stock];
    if (view < kViewWatch)
        return s.market == view;
    for (int i = 0; i < g_watch.count; ++i)
        if (g_watch.market[i] == s.market && Same(g_watch.code[i], s.code))
            return true;
    return false;
}

// The sort key of a column, as a signed 32-bit number (text columns by code).
vxl_i32 SortKey(const Stock& s, int column)
{
    if (s.halted && column >= kLast && column <= kLow)
        return INT32_MIN;
    switch (column) {
    case kClose: return s.previousClose;
    case kLast: return s.last;
    case kChange: return s.last - s.previousClose;
    case kPercent: {
        vxl_i32 h = 0;
        if (!VxqPercentHundredths(s.last - s.previousClose, s.previousClose, &h))
            return s.last > s.previousClose ? INT32_MAX : INT32_MIN + 1;
        return h;
    }
    case kHigh: return s.high;
    case kLow: return s.low;
    case kVolume: return s.hasDay ? static_cast<vxl_i32>(s.volume > 0x7FFFFFFFu ? 0x7FFFFFFFu : s.volume) : -1;
    }
    return 0;
}

// a before b in the view's order: by the column, ties by market and code.
bool Before(int a, int b)
{
    const Stock& x = g_stocks[a];
    const Stock& y = g_stocks[b];
    const int column = g_view.sortColumn;
    if (column != kCode && column != kName) {
        const vxl_i32 kx = SortKey(x, column), ky = SortKey(y, column);
        if (kx != ky)
            return g_view.descending ? kx > ky : kx < ky;
    } else if (column == kName) {
        const int c = CompareBytes(x.name, y.name);
        if (c != 0)
            return g_view.descending ? c > 0 : c < 0;
    } else if (g_view.descending) {
        return a > b;
    }
    return a < b; // g_stocks is in market and code order
}

// Shell sort: in place, no recursion, no allocation.
void SortRows()
{
    int* r = g_view.rows;
    const int n = g_view.rowCount;
    for (int gap = n / 2; gap > 0; gap /= 2)
        for (int i = gap; i < n; ++i) {
            const int v = r[i];
            int j = i;
            for (; j >= gap && Before(v, r[j - gap]); j -= gap)
                r[j] = r[j - gap];
            r[j] = v;
        }
}

void PlacePage();

// The view's stocks in its order; the cursor stays on its stock.
void RebuildOrder()
{
    int cursorStock = g_view.cursor < g_view.rowCount ? g_view.rows[g_view.cursor] : -1;
    g_view.rowCount = 0;
    for (int i = 0; i < g_stockCount; ++i)
        if (InView(i, g_view.view))
            g_view.rows[g_view.rowCount++] = i;
    SortRows();
    g_view.cursor = 0;
    for (int i = 0; i < g_view.rowCount; ++i)
        if (g_view.rows[i] == cursorStock)
            g_view.cursor = i;
    g_view.dirty = false;
    PlacePage();
}

// The page follows the cursor; which stock is on which line.
void PlacePage()
{
    const int per = g_layout.rowsPerPage;
    g_view.pages = g_view.rowCount == 0 ? 1 : (g_view.rowCount + per - 1) / per;
    if (g_view.cursor >= g_view.rowCount)
        g_view.cursor = g_view.rowCount > 0 ? g_view.rowCount - 1 : 0;
    g_view.page = g_view.cursor / per;
    for (int i = 0; i < g_stockCount; ++i)
        g_view.shownAt[i] = -1;
    if (g_view.screen != kScreenMarket)
        return;
    for (int line = 0; line < per; ++line) {
        const int at = g_view.page * per + line;
        if (at < g_view.rowCount)
            g_view.shownAt[g_view.rows[at]] = line;
    }
}

// --- drawing ---------------------------------------------------------------------------

RECT LineRect(int line)
{
    const RECT& t = g_layout.rows;
    RECT r = {t.left, t.top + line * kLineHeight, t.right, t.top + (line + 1) * kLineHeight};
    return r;
}

int ColumnX(int c)
{
    int x = g_layout.rows.left + 2;
    for (int i = 0; i < c; ++i)
        x += kColumns[i].width;
    return kColumns[c].alignLeft ? x : x + kColumns[c].width - 4;
}

void DrawLine(int line)
{
    const RECT r = LineRect(line);
    const int at = g_view.page * g_layout.rowsPerPage + line;
    if (at >= g_view.rowCount) {
        Fill(r, g_screen.ground);
        Show(r);
        return;
    }
    const Stock& s = g_stocks[g_view.rows[at]];
    Fill(r, at == g_view.cursor ? g_screen.cursorGround : s.marked ? g_screen.markedGround : g_screen.ground);
    for (int c = 0; c < g_layout.columns; ++c) {
        Buffer<48> cell;
        CellText(s, c, cell.text);
        COLORREF colour = CellColour(s, c);
        if (c == kLast && (AtLimitUp(s) || AtLimitDown(s)))
            colour = kLimit;
        PutText(ColumnX(c), r.top, cell.text, colour, !kColumns[c].alignLeft);
    }
    if (AtLimitUp(s) || AtLimitDown(s)) {
        // the limit's mark after the last column
        PutText(r.right - 2, r.top, AtLimitUp(s) ? "涨停" : "跌停", 4, kLimit, true);
    }
    Show(r);
}

void DrawStockRow(int stock)
{
    if (g_view.screen == kScreenMarket && stock < g_stockCount && g_view.shownAt[stock] >= 0) {
        ++g_run.counters.rowDraws;
        DrawLine(g_view.shownAt[stock]);
    }
}

void SortTitle(Text& out)
{
    out.Add(kColumns[g_view.sortColumn].title);
    out.Add(g_view.descending ? '-' : '+');
}

void DrawTabs()
{
    const RECT& r = g_layout.tabs;
    Fill(r, g_screen.ground);
    int x = r.left;
    for (int v = 0; v < kViews; ++v) {
        Buffer<16> t;
        t.text.Add('F');
        t.text.Number(v + 1);
        t.text.Add(kViewNames[v]);
        PutText(x, r.top, t.text, v == g_view.view ? kLabel : kAxis);
        x += 56;
    }
    Buffer<64> t;
    t.text.Add("排序 ");
    SortTitle(t.text);
    t.text.Add("  第 ");
    t.text.Number(g_view.page + 1);
    t.text.Add('/');
    t.text.Number(g_view.pages);
    t.text.Add(" 页 [上页][下页]");
    PutText(r.right - 4, r.top, t.text, kFlat, true);
    Show(r);
}

void DrawHeader()
{
    const RECT& r = g_layout.header;
    Fill(r, g_screen.ground);
    for (int c = 0; c < g_layout.columns; ++c)
        PutText(ColumnX(c), r.top, kColumns[c].title, lstrlenA(kColumns[c].title),
                c == g_view.sortColumn ? kLabel : kAxis, !kColumns[c].alignLeft);
    SelectObject(g_screen.dc, g_screen.frame);
    MoveToEx(g_screen.dc, r.left, r.bottom - 1, nullptr);
    LineTo(g_screen.dc, r.right, r.bottom - 1);
    Show(r);
}

void DrawPage()
{
    for (int line = 0; line < g_layout.rowsPerPage; ++line)
        DrawLine(line);
    DrawTabs();
}

// The trading phase by the broadcast clock.
const char* Phase()
{
    if (!g_market.clockKnown)
        return "--";
    const int t = g_market.clock.hour * 60 + g_market.clock.minute;
    if (t < 9 * 60 + 15)
        return "未开盘";
    if (t < 9 * 60 + 30)
        return "集合竞价";
    if (t < 11 * 60 + 30)
        return "交易中";
    if (t < 13 * 60)
        return "午间休市";
    if (t < 15 * 60)
        return "交易中";
    return "已收盘";
}

void IndexText(int m, Text& out)
{
    const IndexBoard& x = g_indices[m];
    out.Add(kIndexNames[m]);
    out.Add(' ');
    if (!x.known) {
        out.Add("--");
        return;
    }
    const vxl_i32 change = x.value.value - x.value.previousClose;
    out.Fixed(x.value.value, 2, false);
    out.Add(' ');
    out.Fixed(change, 2, true);
    out.Add(' ');
    PercentText(change, x.value.previousClose, out);
}

void ClockText(Text& out)
{
    if (!g_market.clockKnown) {
        out.Add("--");
        return;
    }
    const VxqClock& t = g_market.clock;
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

void DrawTop()
{
    const RECT& r = g_layout.top;
    Fill(r, g_screen.ground);
    int x = 4;
    for (int m = 0; m < 2; ++m) {
        Buffer<96> t;
        IndexText(m, t.text);
        const IndexBoard& ix = g_indices[m];
        PutText(x, r.top, t.text, ix.known ? Trend(ix.value.value, ix.value.previousClose) : kFlat);
        SIZE extent = {};
        GetTextExtentPoint32A(g_screen.dc, t.text.Chars(), t.text.Length(), &extent);
        x += extent.cx + 16;
    }
    Buffer<64> t;
    t.text.Add(Phase());
    t.text.Add("  ");
    ClockText(t.text);
    PutText(r.right - 4, r.top, t.text, kLabel, true);
    Show(r);
}

// A value's place on a chart: y of v between low and high (low < high),
// integers only (MulDiv keeps the product in 64 bits inside KERNEL32).
int ValueY(vxl_i32 v, vxl_i32 low, vxl_i32 high, int top, int bottom)
{
    return bottom - 1 - MulDiv(v - low, bottom - top - 2, high - low);
}

// An intraday chart: the time axis 09:30 to 15:00 with the midday break in
// the middle, the previous close dotted, the line through the minutes that
// came (a missing minute breaks it), the minutes' volume as bars below.
void DrawIntraday(const RECT& r, const char* title, const vxl_i32* point, const vxl_u32* volume, bool cumulative,
                  vxl_i32 previousClose)
{
    Fill(r, g_screen.ground);
    HDC dc = g_screen.dc;
    const int left = r.left + 4, right = r.right - 4;
    const int top = r.top + kLineHeight + 2, bottom = r.bottom - kLineHeight - 2;
    const int bars = (bottom - top) / 4; // the volume's part
    const int priceBottom = bottom - bars;
    auto minuteX = [&](int minute) { return left + MulDiv(minute, right - left, VXQ_TRADING_MINUTES - 1); };
    SelectObject(dc, g_screen.frame);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, left, top, right + 1, bottom + 1);
    MoveToEx(dc, left, priceBottom, nullptr);
    LineTo(dc, right, priceBottom);
    static const char* const kTimes[] = {"09:30", "10:30", "11:30", "14:00", "15:00"};
    for (int i = 0; i < 5; ++i) {
        const int at = i == 4 ? right : minuteX(i * 60);
        if (i > 0 && i < 4) {
            SelectObject(dc, i == 2 ? g_screen.axis : g_screen.frame);
            MoveToEx(dc, at, top + 1, nullptr);
            LineTo(dc, at, bottom);
        }
        if (right - left < 200 && (i == 1 || i == 3))
            continue; // a narrow chart: the ends and the middle only
        SetTextAlign(dc, (i == 0 ? TA_LEFT : i == 4 ? TA_RIGHT : TA_CENTER) | TA_TOP);
        SetTextColor(dc, kAxis);
        TextOutA(dc, at, bottom + 1, kTimes[i], 5);
    }
    PutText(left, r.top + 1, title, lstrlenA(title), kLabel);

    vxl_i32 low = previousClose, high = previousClose;
    bool any = previousClose > 0;
    vxl_u32 maxVolume = 0, before = 0;
    for (int i = 0; i < VXQ_TRADING_MINUTES; ++i) {
        if (point[i] <= 0)
            continue;
        if (!any || point[i] < low)
            low = point[i];
        if (!any || point[i] > high)
            high = point[i];
        any = true;
        const vxl_u32 v = cumulative ? (volume[i] >= before ? volume[i] - before : 0) : volume[i];
        if (cumulative)
            before = volume[i];
        if (v > maxVolume)
            maxVolume = v;
    }
    if (!any) {
        Show(r);
        return;
    }
    // A margin of a tenth of the range, within 1 .. 0x7FFFFFFF.
    const vxl_i32 margin = (high - low) / 10 + 1;
    low = low > margin ? low - margin : 0;
    high = high < 0x7FFFFFFF - margin ? high + margin : 0x7FFFFFFF;
    Buffer<32> label;
    label.text.Fixed(high, cumulative ? 3 : 2, false);
    PutText(right - 2, top + 1, label.text, kAxis, true);
    Buffer<32> label2;
    label2.text.Fixed(low, cumulative ? 3 : 2, false);
    PutText(right - 2, priceBottom - kLineHeight, label2.text, kAxis, true);
    if (previousClose > 0) {
        SelectObject(dc, g_screen.previousClose);
        const int y = ValueY(previousClose, low, high, top, priceBottom);
        MoveToEx(dc, left + 1, y, nullptr);
        LineTo(dc, right, y);
    }
    // Volume bars: a vertical line per minute, scaled to the largest.
    SelectObject(dc, g_screen.axis);
    before = 0;
    for (int i = 0; i < VXQ_TRADING_MINUTES && maxVolume > 0; ++i) {
        if (point[i] <= 0)
            continue;
        const vxl_u32 v = cumulative ? (volume[i] >= before ? volume[i] - before : 0) : volume[i];
        if (cumulative)
            before = volume[i];
        // v and maxVolume up to 2^32: scaled by 2^8 first so that MulDiv's
        // signed arguments hold them.
        const int h = MulDiv(static_cast<int>(v >> 8), bars - 2, static_cast<int>((maxVolume >> 8) + 1));
        if (h > 0) {
            const int x = minuteX(i);
            MoveToEx(dc, x, bottom - 1, nullptr);
            LineTo(dc, x, bottom - 1 - h);
        }
    }
    SelectObject(dc, g_screen.line);
    POINT run[VXQ_TRADING_MINUTES];
    int n = 0;
    for (int i = 0; i <= VXQ_TRADING_MINUTES; ++i) {
        if (i < VXQ_TRADING_MINUTES && point[i] > 0) {
            run[n].x = minuteX(i);
            run[n].y = ValueY(point[i], low, high, top, priceBottom);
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

void DrawChart(int m)
{
    const IndexBoard& x = g_indices[m];
    Buffer<64> title;
    title.text.Add(kIndexNames[m]);
    title.text.Add(' ');
    title.text.Number(x.points);
    title.text.Add("分钟");
    DrawIntraday(g_layout.chart[m], title.text.Chars(), x.point, x.volume, false,
                 x.known ? x.value.previousClose : 0);
}

void DrawListTitle()
{
    const RECT& r = g_layout.listTitle;
    Fill(r, g_screen.ground);
    PutText(r.left + 2, r.top, "短讯与公告", 10, kLabel);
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
    out.Number(g_market.counters.undecodable);
    out.Add("  待证实 ");
    out.Number(g_market.counters.held);
    out.Add("  通知 ");
    out.Number(c.notifications);
    out.Add("  股票 ");
    out.Number(g_stockCount);
    if (g_market.counters.noRoom) {
        out.Add("  无空位 ");
        out.Number(g_market.counters.noRoom);
    }
    if (g_run.lib.NetResult) {
        // The network build: datagrams lost on the LAN cost freshness, never
        // a wrong record; those refused were not the relay's.
        vxl_i32 net[VXL_NET_PACKETS + 1] = {};
        if (g_run.lib.NetResult(net, VXL_NET_PACKETS + 1) > VXL_NET_MALFORMED) {
            out.Add("  网络缺包 ");
            out.Number(net[VXL_NET_MISSING]);
            out.Add("（");
            out.Number(net[VXL_NET_GAPS]);
            out.Add(" 处）  拒收 ");
            out.Number(long(net[VXL_NET_WRONG_SENDER]) + net[VXL_NET_KEY_FAILED] + net[VXL_NET_MALFORMED]);
        }
    }
    if (g_run.silenceNote[0]) {
        out.Add("  ");
        out.Add(g_run.silenceNote);
    }
    if (g_days.note[0]) {
        out.Add("  ");
        out.Add(g_days.note);
    }
}

void DrawStatus()
{
    const RECT& r = g_layout.status;
    Fill(r, g_screen.ground);
    SelectObject(g_screen.dc, g_screen.frame);
    MoveToEx(g_screen.dc, 0, r.top, nullptr);
    LineTo(g_screen.dc, r.right, r.top);
    Buffer<512> t;
    if (g_view.jumpOpen) {
        t.text.Add("代码/拼音: ");
        t.text.Add(g_view.jump);
        t.text.Add("_  (回车 确认, Esc 取消)");
        PutText(4, r.top + 2, t.text, kLabel);
    } else {
        StatusText(t.text);
        PutText(4, r.top + 2, t.text, kFlat);
    }
    Show(r);
}

// One stock: its figures and its intraday chart from the quotes it received.
void DrawStockView()
{
    const RECT& r = g_layout.detail;
    Fill(r, g_screen.ground);
    const int i = FindStock(g_view.stockMarket, g_view.stockCode);
    if (i < 0) {
        Show(r);
        return;
    }
    const Stock& s = g_stocks[i];
    struct Field {
        const char* label;
        int kind; // 0 price, 1 the day's count, 2 percent, 3 the book's count
        vxl_i32 value;
        vxl_u32 count;
    };
    const Field fields[] = {
        {"开盘", 0, s.hasDay ? s.open : 0, 0},  {"最高", 0, s.high, 0},     {"最低", 0, s.low, 0},
        {"最新", 0, s.last, 0},                  {"昨收", 0, s.previousClose, 0},
        {"涨跌", 2, s.last - s.previousClose, 0},
        {"成交量(手)", 1, 0, s.volume},           {"成交额(元)", 1, 0, s.turnover},
        {"买一", 0, s.hasBook ? s.bid : 0, 0},    {"买量(手)", 3, 0, s.bidVolume},
        {"卖一", 0, s.hasBook ? s.ask : 0, 0},    {"卖量(手)", 3, 0, s.askVolume},
    };
    Buffer<64> title;
    title.text.Add(kMarketNames[s.market]);
    title.text.Add(' ');
    title.text.Add(s.code);
    title.text.Add(' ');
    title.text.Add(s.name);
    if (s.halted)
        title.text.Add("  停牌");
    title.text.Add("   Esc 返回  F9 日K线");
    PutText(r.left + 2, r.top, title.text, kLabel);
    const int panel = 180;
    int y = r.top + kLineHeight + 4;
    for (const Field& f : fields) {
        Buffer<48> v;
        if (f.kind == 0) {
            if (f.value > 0)
                v.text.Fixed(f.value, 3, false);
            else
                v.text.Add("--");
        } else if (f.kind == 1 || f.kind == 3) {
            if (f.kind == 1 ? s.hasDay : s.hasBook)
                v.text.Unsigned(f.count);
            else
                v.text.Add("--");
        } else if (s.halted)
            v.text.Add("停牌");
        else
            PercentText(f.value, s.previousClose, v.text);
        PutText(r.left + 2, y, f.label, lstrlenA(f.label), kAxis);
        PutText(r.left + panel - 8, y, v.text, f.kind == 0 ? Trend(f.value, s.previousClose) : kFlat, true);
        y += kLineHeight + 2;
        if (y + kLineHeight > r.bottom)
            break;
    }
    RECT chart = {r.left + panel, r.top + kLineHeight + 2, r.right - 2, r.bottom};
    if (chart.right - chart.left < 160) // too narrow beside the figures: below them
        chart = {r.left, y + 4, r.right - 2, r.bottom};
    if (chart.bottom - chart.top > 3 * kLineHeight)
        DrawIntraday(chart, "分时走势", s.minutePrice, s.minuteVolume, true, s.previousClose);
    Show(r);
}

// The candlesticks of one stock from the day files it has.
void DrawCandles()
{
    const RECT& r = g_layout.detail;
    Fill(r, g_screen.ground);
    HDC dc = g_screen.dc;
    Buffer<96> title;
    title.text.Add(g_view.stockCode);
    title.text.Add(" 日K线  ");
    title.text.Number(g_candleCount);
    title.text.Add(" 天   Esc 返回");
    PutText(r.left + 2, r.top, title.text, kLabel);
    const int left = r.left + 4, right = r.right - 60, top = r.top + kLineHeight + 4, bottom = r.bottom - kLineHeight - 4;
    SelectObject(dc, g_screen.frame);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, left, top, r.right - 4, bottom + 1);
    if (g_candleCount == 0 || right - left < 20) {
        Show(r);
        return;
    }
    vxl_i32 low = g_candles[0].low, high = g_candles[0].high;
    for (int i = 0; i < g_candleCount; ++i) {
        if (g_candles[i].low < low)
            low = g_candles[i].low;
        if (g_candles[i].high > high)
            high = g_candles[i].high;
    }
    const vxl_i32 margin = (high - low) / 10 + 1;
    low = low > margin ? low - margin : 0;
    high = high < 0x7FFFFFFF - margin ? high + margin : 0x7FFFFFFF;
    const int step = (right - left) / kCandleCapacity > 4 ? (right - left) / kCandleCapacity : 6;
    int first = 0;
    while ((g_candleCount - first) * step > right - left)
        ++first;
    for (int i = first; i < g_candleCount; ++i) {
        const Candle& c = g_candles[i];
        const int x = left + 2 + (i - first) * step + step / 2;
        const bool up = c.close >= c.open;
        SelectObject(dc, up ? g_screen.risePen : g_screen.fallPen);
        MoveToEx(dc, x, ValueY(c.high, low, high, top, bottom), nullptr);
        LineTo(dc, x, ValueY(c.low, low, high, top, bottom));
        int y1 = ValueY(up ? c.close : c.open, low, high, top, bottom);
        int y2 = ValueY(up ? c.open : c.close, low, high, top, bottom) + 1;
        RECT body = {x - step / 2 + 1, y1, x + step / 2, y2 > y1 ? y2 : y1 + 1};
        FillRect(dc, &body, up ? g_screen.rise : g_screen.fall);
    }
    Buffer<32> hl;
    hl.text.Fixed(high, 3, false);
    PutText(r.right - 6, top, hl.text, kAxis, true);
    Buffer<32> ll;
    ll.text.Fixed(low, 3, false);
    PutText(r.right - 6, bottom - kLineHeight, ll.text, kAxis, true);
    PutText(left, bottom + 2, g_candles[first].date, 8, kAxis);
    PutText(right, bottom + 2, g_candles[g_candleCount - 1].date, 8, kAxis, true);
    Show(r);
}

void DrawAll()
{
    RECT all = {0, 0, g_screen.width, g_screen.height};
    Fill(all, g_screen.ground);
    if (g_view.dirty)
        RebuildOrder();
    else
        PlacePage();
    DrawTop();
    DrawTabs();
    if (g_view.screen == kScreenMarket) {
        DrawHeader();
        DrawPage();
    } else if (g_view.screen == kScreenStock) {
        DrawStockView();
    } else {
        DrawCandles();
    }
    DrawChart(0);
    DrawChart(1);
    DrawListTitle();
    DrawStatus();
    Show(all);
}

// The off-screen copy: as large as the client area; a larger window makes a
// larger one (the old one is deleted first: the count of GDI objects stays).
bool SizeSurface(int width, int height)
{
    if (g_screen.bitmap && width <= g_screen.width && height <= g_screen.height)
        return true;
    HDC dc = GetDC(g_run.window);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    ReleaseDC(g_run.window, dc);
    if (!bitmap)
        return false;
    HGDIOBJ old = SelectObject(g_screen.dc, bitmap);
    if (!g_screen.oldBitmap)
        g_screen.oldBitmap = old;
    if (g_screen.bitmap)
        DeleteObject(g_screen.bitmap);
    g_screen.bitmap = bitmap;
    g_screen.width = width;
    g_screen.height = height;
    return true;
}

bool CreateSurface(HWND window)
{
    HDC dc = GetDC(window);
    g_screen.dc = CreateCompatibleDC(dc);
    ReleaseDC(window, dc);
    if (!g_screen.dc)
        return false;
    if (!SizeSurface(g_layout.width, g_layout.height))
        return false;
    // The setup program's dialog font: 宋体, 9 points (12 pixels at 96 dpi).
    g_screen.font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "宋体");
    SelectObject(g_screen.dc, g_screen.font);
    SetBkMode(g_screen.dc, TRANSPARENT);
    g_screen.ground = CreateSolidBrush(kGround);
    g_screen.markedGround = CreateSolidBrush(kMarkedGround);
    g_screen.cursorGround = CreateSolidBrush(kCursorGround);
    g_screen.volume = CreateSolidBrush(kVolumeBar);
    g_screen.rise = CreateSolidBrush(kRise);
    g_screen.fall = CreateSolidBrush(kFall);
    g_screen.frame = CreatePen(PS_SOLID, 1, kFrame);
    g_screen.axis = CreatePen(PS_SOLID, 1, kAxis);
    g_screen.line = CreatePen(PS_SOLID, 1, kLine);
    g_screen.previousClose = CreatePen(PS_DOT, 1, kAxis);
    g_screen.risePen = CreatePen(PS_SOLID, 1, kRise);
    g_screen.fallPen = CreatePen(PS_SOLID, 1, kFall);
    return true;
}

void DestroySurface()
{
    if (!g_screen.dc)
        return;
    SelectObject(g_screen.dc, g_screen.oldBitmap);
    SelectObject(g_screen.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(g_screen.dc, GetStockObject(BLACK_PEN));
    HGDIOBJ objects[] = {g_screen.bitmap, g_screen.font, g_screen.ground, g_screen.markedGround,
                         g_screen.cursorGround, g_screen.volume, g_screen.rise, g_screen.fall, g_screen.frame,
                         g_screen.axis, g_screen.line, g_screen.previousClose, g_screen.risePen, g_screen.fallPen};
    for (HGDIOBJ o : objects)
        if (o)
            DeleteObject(o);
    DeleteDC(g_screen.dc);
    g_screen = {};
}

void PlaceList()
{
    const RECT& l = g_layout.list;
    if (g_run.list)
        MoveWindow(g_run.list, l.left, l.top, l.right - l.left, l.bottom - l.top, TRUE);
}

// --- the market's records -----------------------------------------------------------

// What a record changed, drawn (terminal/market.h takes the records).

void OnStocksRenumbered() { g_view.dirty = true; }

// A quotation row: its row drawn with the "just changed" ground when a
// shown value moved (every row when the page is to be drawn whole).
void OnQuotation(int i, bool moved)
{
    Stock& s = g_stocks[i];
    if (!moved && !g_view.dirty)
        return;
    s.changedAt = GetTickCount();
    s.marked = true;
    if (g_view.dirty)
        return; // the page is drawn whole at the next tick
    DrawStockRow(i);
    if (g_view.screen == kScreenStock && s.market == g_view.stockMarket && Same(s.code, g_view.stockCode))
        DrawStockView();
}

void OnDay(int i, bool moved)
{
    if (moved && g_layout.columns > kVolume)
        DrawStockRow(i);
}

void OnIndex(int m, bool moved, bool closeMoved)
{
    if (moved)
        DrawTop();
    if (closeMoved)
        DrawChart(m);
}

void OnMinute(int m) { DrawChart(m); }

void KeepDay(bool force, bool ended);

void OnDayEnding() { KeepDay(true, true); } // the day that ended, complete

// A new date on the broadcast clock: the intraday charts start again.
void OnNewDay()
{
    g_days.lastMinute = -1;
    DrawAll();
}

void OnClock()
{
    DrawTop();
    KeepDay(false, false);
}

// The list box shows the slots newest first.
void RefillList()
{
    SendMessageA(g_run.list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(g_run.list, LB_RESETCONTENT, 0, 0);
    bool listed[kMessageCapacity] = {};
    for (;;) {
        int best = -1;
        for (int i = 0; i < kMessageCapacity; ++i)
            if (g_messages[i].inUse && g_messages[i].text[0] && !listed[i] &&
                (best < 0 || g_messages[i].order > g_messages[best].order))
                best = i;
        if (best < 0)
            break;
        listed[best] = true;
        SendMessageA(g_run.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_messages[best].text));
        SIZE extent = {};
        const char* t = g_messages[best].text;
        const int n = lstrlenA(t);
        if (GetTextExtentPoint32A(g_screen.dc, t, n < 400 ? n : 400, &extent) && extent.cx + 8 > g_run.listExtent) {
            g_run.listExtent = extent.cx + 8;
            SendMessageA(g_run.list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(g_run.listExtent), 0);
        }
    }
    SendMessageA(g_run.list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(g_run.list, nullptr, TRUE);
}

void OnMessages() { RefillList(); }

constexpr MarketEvents kEvents = {OnStocksRenumbered, OnQuotation, OnDay, OnIndex, OnMinute,
                                  OnMessages,         OnDayEnding, OnNewDay, OnClock};

void AgeMarks()
{
    const DWORD now = GetTickCount();
    for (int i = 0; i < g_stockCount; ++i) {
        Stock& s = g_stocks[i];
        if (s.marked && now - s.changedAt >= kMarkMs) {
            s.marked = false;
            DrawStockRow(i);
        }
    }
}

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
        TakeRecord(r, GetTickCount(), kEvents);
    }
    AgeMarks();
}

// --- paths -------------------------------------------------------------------------------

// A path beside the program unless `name` is absolute.
void PathBeside(const char* name, Text& out)
{
    const bool absolute = name[0] == '\\' || (name[0] && name[1] == ':');
    if (!absolute) {
        out.Add(g_run.programDir);
        out.Add('\\');
    }
    out.Add(name);
}

HANDLE OpenForReading(const char* path)
{
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads a whole small file into `buffer` (zero-terminated); its length or -1.
int ReadSmallFile(const char* path, char* buffer, int capacity)
{
    HANDLE f = OpenForReading(path);
    if (f == INVALID_HANDLE_VALUE)
        return -1;
    DWORD done = 0;
    const BOOL ok = ReadFile(f, buffer, static_cast<DWORD>(capacity - 1), &done, nullptr);
    CloseHandle(f);
    if (!ok)
        return -1;
    buffer[done] = 0;
    return static_cast<int>(done);
}

bool WriteAll(HANDLE f, const char* bytes, int count)
{
    DWORD done = 0;
    return WriteFile(f, bytes, static_cast<DWORD>(count), &done, nullptr) && done == static_cast<DWORD>(count);
}

// The next line of `text` from *at (CR LF or LF): zero-terminated in place.
char* NextLine(char* text, int length, int* at)
{
    if (*at >= length)
        return nullptr;
    char* line = text + *at;
    int i = *at;
    while (i < length && text[i] != '\n')
        ++i;
    int end = i;
    if (end > *at && text[end - 1] == '\r')
        --end;
    text[end] = 0;
    *at = i + 1;
    return line;
}

// Splits a line at tabs in place; the fields' count.
int SplitFields(char* line, char** fields, int capacity)
{
    int n = 0;
    fields[n++] = line;
    for (char* c = line; *c && n < capacity; ++c)
        if (*c == '\t') {
            *c = 0;
            fields[n++] = c + 1;
        }
    return n;
}

// --- the watch list -------------------------------------------------------------------

// A text file of stock codes, one a line ("600217"), beside the program
// (--watch): read at start-up, written when Ins or Del changes it.
char g_watchPath[MAX_PATH + 16];
char g_fileBuffer[256 * 1024]; // a day file or the watch list being read

void ReadWatchList()
{
    Text path(g_watchPath, sizeof g_watchPath);
    PathBeside(g_run.options.watch ? g_run.options.watch : "watch.txt", path);
    const int n = ReadSmallFile(g_watchPath, g_fileBuffer, 4096);
    g_watch.count = 0;
    int at = 0;
    while (char* line = NextLine(g_fileBuffer, n < 0 ? 0 : n, &at)) {
        while (*line == ' ')
            ++line;
        char code[7];
        if (!VxqReadCode(reinterpret_cast<const vxl_u8*>(line), code) || g_watch.count == kWatchCapacity)
            continue;
        const int market = VxqCodeMarket(code);
        if (market == VXQ_NO_MARKET)
            continue;
        g_watch.market[g_watch.count] = static_cast<vxl_u8>(market);
        memcpy(g_watch.code[g_watch.count], code, 7);
        ++g_watch.count;
    }
}

void WriteWatchList()
{
    HANDLE f = CreateFileA(g_watchPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return;
    for (int i = 0; i < g_watch.count; ++i) {
        WriteAll(f, g_watch.code[i], 6);
        WriteAll(f, "\r\n", 2);
    }
    FlushFileBuffers(f);
    CloseHandle(f);
}

void ToggleWatch(bool add)
{
    if (g_view.cursor >= g_view.rowCount)
        return;
    const Stock& s = g_stocks[g_view.rows[g_view.cursor]];
    for (int i = 0; i < g_watch.count; ++i)
        if (Same(g_watch.code[i], s.code)) {
            if (!add) {
                for (int k = i; k + 1 < g_watch.count; ++k) {
                    g_watch.market[k] = g_watch.market[k + 1];
                    memcpy(g_watch.code[k], g_watch.code[k + 1], 7);
                }
                --g_watch.count;
                WriteWatchList();
                g_view.dirty = g_view.view == kViewWatch;
            }
            return;
        }
    if (!add || g_watch.count == kWatchCapacity)
        return;
    g_watch.market[g_watch.count] = s.market;
    memcpy(g_watch.code[g_watch.count], s.code, 7);
    ++g_watch.count;
    WriteWatchList();
}

// --- the day files -----------------------------------------------------------------------

// One set per trading day in the days folder, named by the broadcast date:
// YYYYMMDD.day, text (GBK, tab-separated, docs/day-files.md). It is written
// whole as YYYYMMDD.new, flushed and closed, then the old .day deleted and
// the .new renamed (Windows 95 has no atomic replace); a .new ends with a
// line "end N", N the lines before it. At start-up a complete .new without
// a .day is renamed, a complete one beside a .day replaces it, an
// incomplete one is deleted: a crash loses at most the minute being written.

void DayPath(const char* date, const char* extension, Text& out)
{
    out.Add(g_days.dir);
    out.Add('\\');
    out.Add(date);
    out.Add(extension);
}

// True when a file written as above is whole: its last line "end N" counts
// the lines before it.
bool DayFileComplete(const char* path)
{
    const int n = ReadSmallFile(path, g_fileBuffer, sizeof g_fileBuffer);
    if (n <= 0)
        return false;
    int at = 0, lines = 0;
    long counted = -1;
    while (char* line = NextLine(g_fileBuffer, n, &at)) {
        if (line[0] == 'e' && line[1] == 'n' && line[2] == 'd' && line[3] == '\t') {
            long v = 0;
            counted = ParseNumber(line + 4, 0, 1000000, &v) ? v : -2;
            if (at < n)
                return false; // bytes after the end line
            break;
        }
        ++lines;
    }
    return counted == lines;
}

// Start-up: either name of an interrupted replacement is recovered.
void RecoverDayFiles()
{
    Buffer<MAX_PATH + 16> pattern;
    DayPath("*", ".new", pattern.text);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.text.Chars(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        char date[9] = {};
        if (lstrlenA(found.cFileName) != 12)
            continue;
        memcpy(date, found.cFileName, 8);
        Buffer<MAX_PATH + 16> fresh, day;
        DayPath(date, ".new", fresh.text);
        DayPath(date, ".day", day.text);
        if (DayFileComplete(fresh.text.Chars())) {
            DeleteFileA(day.text.Chars());
            MoveFileA(fresh.text.Chars(), day.text.Chars());
        } else {
            DeleteFileA(fresh.text.Chars());
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void OpenDays()
{
    Text dir(g_days.dir, sizeof g_days.dir);
    PathBeside(g_run.options.days ? g_run.options.days : "days", dir);
    g_days.lastMinute = -1;
    g_days.lock = INVALID_HANDLE_VALUE;
    CreateDirectoryA(g_days.dir, nullptr);
    // One writer per folder: a lock file held open without sharing; a
    // second instance shows the market but keeps no day.
    Buffer<MAX_PATH + 16> lock;
    lock.text.Add(g_days.dir);
    lock.text.Add("\\lock");
    g_days.lock = CreateFileA(lock.text.Chars(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (g_days.lock == INVALID_HANDLE_VALUE) {
        Text note(g_days.note, sizeof g_days.note);
        note.Add("日线未保存：另一程序在用 ");
        note.Add(g_days.dir);
        return;
    }
    RecoverDayFiles();
    g_days.ready = true;
}

void CloseDays()
{
    if (g_days.lock != INVALID_HANDLE_VALUE)
        CloseHandle(g_days.lock);
    g_days.lock = INVALID_HANDLE_VALUE;
}

// Lines of a day file, written in one buffer.
struct DayWriter {
    HANDLE file;
    bool ok;
    int lines;
    char buffer[8192];
    int used;

    void Flush()
    {
        if (used > 0 && !WriteAll(file, buffer, used))
            ok = false;
        used = 0;
    }
    void Line(const Text& t)
    {
        if (used + t.Length() + 2 > static_cast<int>(sizeof buffer))
            Flush();
        memcpy(buffer + used, t.Chars(), t.Length());
        used += t.Length();
        buffer[used++] = '\r';
        buffer[used++] = '\n';
        ++lines;
    }
};
DayWriter g_writer;

void DateText(const VxqClock& c, Text& out)
{
    out.Number(c.year);
    out.TwoDigits(c.month);
    out.TwoDigits(c.day);
}

// Writes the day so far: every stock's row (its last, the day's high and
// low, open, volume, turnover), the indices and their minutes.
bool WriteDayFile(bool closing)
{
    Buffer<16> date;
    DateText(g_market.clock, date.text);
    Buffer<MAX_PATH + 16> fresh, day;
    DayPath(date.text.Chars(), ".new", fresh.text);
    DayPath(date.text.Chars(), ".day", day.text);
    DayWriter& w = g_writer;
    w.file = CreateFileA(fresh.text.Chars(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (w.file == INVALID_HANDLE_VALUE)
        return false;
    w.ok = true;
    w.lines = 0;
    w.used = 0;
    {
        Buffer<96> t;
        t.text.Add("day\t");
        t.text.Add(date.text.Chars());
        t.text.Add('\t');
        t.text.TwoDigits(g_market.clock.hour);
        t.text.TwoDigits(g_market.clock.minute);
        t.text.TwoDigits(g_market.clock.second);
        t.text.Add(closing ? "\tclose" : "\tintraday");
        w.Line(t.text);
    }
    for (int i = 0; i < g_stockCount; ++i) {
        const Stock& s = g_stocks[i];
        Buffer<160> t;
        t.text.Add("stock\t");
        t.text.Add(kMarketNames[s.market]);
        t.text.Add('\t');
        t.text.Add(s.code);
        t.text.Add('\t');
        t.text.Add(s.name);
        const vxl_i32 prices[] = {s.previousClose, s.hasDay ? s.open : 0, s.high, s.low, s.last};
        for (vxl_i32 p : prices) {
            t.text.Add('\t');
            t.text.Number(p);
        }
        t.text.Add('\t');
        t.text.Unsigned(s.hasDay ? s.volume : 0);
        t.text.Add('\t');
        t.text.Unsigned(s.hasDay ? s.turnover : 0);
        w.Line(t.text);
    }
    for (int m = 0; m < 2; ++m) {
        const IndexBoard& x = g_indices[m];
        if (!x.known)
            continue;
        Buffer<96> t;
        t.text.Add("index\t");
        t.text.Number(m);
        t.text.Add('\t');
        t.text.Number(x.value.previousClose);
        t.text.Add('\t');
        t.text.Number(x.value.value);
        t.text.Add('\t');
        t.text.Unsigned(x.value.volume);
        t.text.Add('\t');
        t.text.Unsigned(x.value.turnover);
        w.Line(t.text);
        for (int i = 0; i < VXQ_TRADING_MINUTES; ++i) {
            if (x.point[i] <= 0)
                continue;
            Buffer<64> p;
            p.text.Add("minute\t");
            p.text.Number(m);
            p.text.Add('\t');
            p.text.Number(i);
            p.text.Add('\t');
            p.text.Number(x.point[i]);
            p.text.Add('\t');
            p.text.Unsigned(x.volume[i]);
            w.Line(p.text);
        }
    }
    Buffer<32> end;
    end.text.Add("end\t");
    end.text.Number(w.lines);
    w.Line(end.text);
    w.Flush();
    if (!FlushFileBuffers(w.file))
        w.ok = false;
    CloseHandle(w.file);
    if (!w.ok) {
        DeleteFileA(fresh.text.Chars());
        return false;
    }
    DeleteFileA(day.text.Chars());
    return MoveFileA(fresh.text.Chars(), day.text.Chars()) != 0;
}

// Every minute of the broadcast clock (a crash or a power cut loses at most
// the minute), when the date changes (`ended`) and when the program closes
// (`force`): the day so far to its file, marked "close" from 15:00 on.
void KeepDay(bool force, bool ended)
{
    if (!g_days.ready || !g_market.clockKnown || g_stockCount == 0)
        return;
    const int minuteOfDay = g_market.clock.hour * 60 + g_market.clock.minute;
    if (!force && minuteOfDay == g_days.lastMinute)
        return;
    g_days.lastMinute = minuteOfDay;
    if (WriteDayFile(ended || minuteOfDay >= 15 * 60)) {
        ++g_days.writes;
    } else {
        ++g_days.failures;
        Text note(g_days.note, sizeof g_days.note);
        note.Add("日线写入失败 ");
        note.Add(g_days.dir);
    }
}

// The candlesticks of the stock of the stock view: its line in every day
// file of the folder, in date order (at most kCandleCapacity, the newest).
void ReadCandles()
{
    g_candleCount = 0;
    Buffer<MAX_PATH + 16> pattern;
    DayPath("*", ".day", pattern.text);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.text.Chars(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (lstrlenA(found.cFileName) != 12)
            continue;
        char date[9] = {};
        memcpy(date, found.cFileName, 8);
        Buffer<MAX_PATH + 16> path;
        DayPath(date, ".day", path.text);
        const int n = ReadSmallFile(path.text.Chars(), g_fileBuffer, sizeof g_fileBuffer);
        int at = 0;
        while (char* line = NextLine(g_fileBuffer, n < 0 ? 0 : n, &at)) {
            char* f[12];
            if (SplitFields(line, f, 12) != 11 || !Same(f[0], "stock") || !Same(f[2], g_view.stockCode))
                continue;
            long v[6] = {};
            bool ok = true;
            for (int k = 0; k < 5; ++k)
                ok = ok && ParseNumber(f[4 + k], 0, 0x7FFFFFFF, &v[k]);
            ok = ok && ParseNumber(f[9], 0, 0x7FFFFFFF, &v[5]);
            if (!ok || v[2] <= 0 || v[4] <= 0)
                break; // a halted day has no candle
            // Insert in date order; the oldest gives way when full.
            int place = g_candleCount;
            while (place > 0 && CompareBytes(g_candles[place - 1].date, date) > 0)
                --place;
            if (g_candleCount == kCandleCapacity) {
                if (place == 0)
                    break;
                memmove(&g_candles[0], &g_candles[1], (place - 1) * sizeof g_candles[0]);
                --place;
            } else {
                memmove(&g_candles[place + 1], &g_candles[place], (g_candleCount - place) * sizeof g_candles[0]);
                ++g_candleCount;
            }
            Candle& c = g_candles[place];
            memcpy(c.date, date, 9);
            c.open = static_cast<vxl_i32>(v[1] > 0 ? v[1] : v[4]);
            c.high = static_cast<vxl_i32>(v[2]);
            c.low = static_cast<vxl_i32>(v[3]);
            c.close = static_cast<vxl_i32>(v[4]);
            c.volume = static_cast<vxl_u32>(v[5]);
            break;
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// --- export -----------------------------------------------------------------------------

// F8: the current view, every stock in it in its order, as CSV (GBK, as the
// era's spreadsheets read it) beside the day files: VIEW-YYYYMMDD-HHMMSS.csv.
bool ExportView(Text& written)
{
    written.Add(g_days.dir);
    written.Add('\\');
    written.Add(g_view.view == kViewWatch ? "watch" : g_view.view == kViewShanghaiA ? "SHA" :
                g_view.view == kViewShenzhenA ? "SZA" : g_view.view == kViewShanghaiB ? "SHB" : "SZB");
    written.Add('-');
    if (g_market.clockKnown) {
        DateText(g_market.clock, written);
        written.Add('-');
        written.TwoDigits(g_market.clock.hour);
        written.TwoDigits(g_market.clock.minute);
        written.TwoDigits(g_market.clock.second);
    }
    written.Add(".csv");
    HANDLE f = CreateFileA(written.Chars(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    Buffer<256> header;
    for (int c = 0; c < kColumnCount; ++c) {
        if (c)
            header.text.Add(',');
        header.text.Add(kColumns[c].title);
    }
    header.text.Add("\r\n");
    ok = WriteAll(f, header.text.Chars(), header.text.Length());
    if (g_view.dirty)
        RebuildOrder();
    for (int i = 0; i < g_view.rowCount && ok; ++i) {
        const Stock& s = g_stocks[g_view.rows[i]];
        Buffer<256> line;
        for (int c = 0; c < kColumnCount; ++c) {
            if (c)
                line.text.Add(',');
            if (c == kCode)
                line.text.Add("=\""); // kept as text: a spreadsheet would drop the leading zeros
            CellText(s, c, line.text);
            if (c == kCode)
                line.text.Add('"');
        }
        line.text.Add("\r\n");
        ok = WriteAll(f, line.text.Chars(), line.text.Length());
    }
    ok = FlushFileBuffers(f) && ok;
    CloseHandle(f);
    return ok;
}

// --- the dump ------------------------------------------------------------------------------

HANDLE g_dumpFile = INVALID_HANDLE_VALUE;

void DumpLine(const Text& t)
{
    if (g_dumpFile == INVALID_HANDLE_VALUE)
        return;
    WriteAll(g_dumpFile, t.Chars(), t.Length());
    WriteAll(g_dumpFile, "\r\n", 2);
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

void DumpProblem()
{
    if (!g_run.problem[0])
        return;
    Buffer<1200> t;
    t.text.Add("error\t");
    t.text.Add(g_run.problem);
    DumpLine(t.text);
}

char g_dumpText[kMessageBytes + 16];

// Tab-separated lines: the title, the clock, each index with its chart's
// points, every row the terminal holds (all markets, in market and code
// order), the view (its name, sort column and page), the codes on the page,
// the cursor's stock, the stock view's figures, the list, the status line.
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
    for (int i = 0; i < g_stockCount; ++i) {
        Buffer<256> t;
        t.text.Add("row\t");
        t.text.Add(kMarketNames[g_stocks[i].market]);
        for (int c = 0; c <= kLow; ++c) {
            t.text.Add('\t');
            CellText(g_stocks[i], c, t.text);
        }
        DumpLine(t.text);
    }
    // The order as the prices stand now (a sorted page follows them once a
    // second on the screen).
    RebuildOrder();
    Buffer<128> view;
    view.text.Add("view ");
    view.text.Add(g_view.screen == kScreenStock ? "个股" : g_view.screen == kScreenCandles ? "日K线" :
                  kViewNames[g_view.view]);
    view.text.Add(" sort ");
    SortTitle(view.text);
    view.text.Add(" page ");
    view.text.Number(g_view.page + 1);
    view.text.Add('/');
    view.text.Number(g_view.pages);
    DumpLine(view.text);
    {
        Buffer<1024> t;
        t.text.Add("shown");
        for (int line = 0; line < g_layout.rowsPerPage; ++line) {
            const int at = g_view.page * g_layout.rowsPerPage + line;
            if (at >= g_view.rowCount)
                break;
            t.text.Add('\t');
            t.text.Add(g_stocks[g_view.rows[at]].code);
        }
        DumpLine(t.text);
    }
    Buffer<32> cursor;
    cursor.text.Add("cursor\t");
    if (g_view.cursor < g_view.rowCount)
        cursor.text.Add(g_stocks[g_view.rows[g_view.cursor]].code);
    DumpLine(cursor.text);
    if (g_view.screen != kScreenMarket) {
        const int i = FindStock(g_view.stockMarket, g_view.stockCode);
        Buffer<256> t;
        t.text.Add("stock\t");
        t.text.Add(g_view.stockCode);
        if (i >= 0) {
            const Stock& s = g_stocks[i];
            int points = 0;
            for (vxl_i32 p : s.minutePrice)
                points += p > 0;
            t.text.Add("\topen ");
            t.text.Fixed(s.hasDay ? s.open : 0, 3, false);
            t.text.Add("\tvolume ");
            t.text.Unsigned(s.hasDay ? s.volume : 0);
            t.text.Add("\tbid ");
            t.text.Fixed(s.hasBook ? s.bid : 0, 3, false);
            t.text.Add("\task ");
            t.text.Fixed(s.hasBook ? s.ask : 0, 3, false);
            t.text.Add("\tpoints ");
            t.text.Number(points);
            t.text.Add("\tcandles ");
            t.text.Number(g_candleCount);
        }
        DumpLine(t.text);
    }
    const int listed = static_cast<int>(SendMessageA(g_run.list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < listed; ++i) {
        static Buffer<kMessageBytes + 16> line; // a notice's line: too large for the stack
        Text& t = line.text;
        t.Cut(0);
        t.Add("message\t");
        const LRESULT n = SendMessageA(g_run.list, LB_GETTEXTLEN, i, 0);
        if (n >= 0 && n < static_cast<LRESULT>(sizeof g_dumpText)) {
            SendMessageA(g_run.list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(g_dumpText));
            t.Add(g_dumpText);
        }
        DumpLine(t);
    }
    // The layout: the client area, rows per page, columns shown and each
    // part's rectangle (left, top, right, bottom).
    Buffer<512> layout;
    layout.text.Add("layout\t");
    layout.text.Number(g_layout.width);
    layout.text.Add('x');
    layout.text.Number(g_layout.height);
    layout.text.Add("\trows ");
    layout.text.Number(g_layout.rowsPerPage);
    layout.text.Add("\tcolumns ");
    layout.text.Number(g_layout.columns);
    const struct {
        const char* name;
        const RECT* r;
    } parts[] = {{"top", &g_layout.top},       {"tabs", &g_layout.tabs},         {"header", &g_layout.header},
                 {"rows", &g_layout.rows},     {"chart0", &g_layout.chart[0]},   {"chart1", &g_layout.chart[1]},
                 {"list_title", &g_layout.listTitle}, {"list", &g_layout.list}, {"status", &g_layout.status}};
    for (const auto& part : parts) {
        layout.text.Add('\t');
        layout.text.Add(part.name);
        layout.text.Add(' ');
        const long v[] = {part.r->left, part.r->top, part.r->right, part.r->bottom};
        for (int k = 0; k < 4; ++k) {
            if (k)
                layout.text.Add(',');
            layout.text.Number(v[k]);
        }
    }
    DumpLine(layout.text);
    Buffer<128> days;
    days.text.Add("days\twrites ");
    days.text.Number(g_days.writes);
    days.text.Add("\tfailures ");
    days.text.Number(g_days.failures);
    days.text.Add("\trow_draws ");
    days.text.Number(g_run.counters.rowDraws);
    DumpLine(days.text);
    DumpProblem();
    Buffer<512> status;
    status.text.Add("status\t");
    StatusText(status.text);
    DumpLine(status.text);
    CloseDump();
}

// --- errors -------------------------------------------------------------------------

// An error: a message box (unless --no-box) owned by the window when it is
// shown, else by none (a box owned by a hidden window has no taskbar button
// on Windows 9x and may stay behind other windows), and the dump file.
void Fail(const char* text)
{
    Text kept(g_run.problem, sizeof g_run.problem);
    kept.Add(text);
    if (OpenDump()) {
        DumpProblem();
        CloseDump();
    }
    if (!g_run.options.noBox)
        MessageBoxA(g_run.visible ? g_run.window : nullptr, text, "RcvBoard 行情终端",
                    MB_OK | MB_ICONSTOP | (g_run.visible ? 0 : MB_SETFOREGROUND));
}

// --- the configuration, read only to explain InitRcv's result ---------------------

ConfigView g_config = {};

// InitRcv's result explained in RcvExample's words; kExitOk to go on.
int ExplainInit(int32_t result, const ConfigView& c)
{
    const ConfigSource where(c);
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
    case VXL_INIT_NO_CARD: {
        wsprintfA(text, "error: no receiver card answered at port %X (from %s)", c.port, where.text.Chars());
        // The stand-in driver of the virtual card says why, where it can
        // (a station it cannot play); the card's own driver never does.
        static char reason[512];
        if (VxlDriverReason(reason, sizeof reason) > 0) {
            Text more(text + lstrlenA(text), int(sizeof text) - lstrlenA(text));
            more.Add("; the card's driver reports: ");
            more.Add(reason);
        }
        Fail(text);
        return kExitNoCard;
    }
    case VXL_CARD_KIND_4:
        wsprintfA(text, "error: card kind 4 (answers in its upper register window; the library sets up no "
                        "interrupts for it: use RcvExample --poll)");
        Fail(text);
        return kExitNoInterrupts;
    case VXL_INIT_SETUP_INCOMPLETE:
        // The card is there, but a query or the decoder's programming did
        // not finish: reception may be incomplete. The terminal goes on.
        wsprintfA(text, "note: the card at port %X answered, but its set-up was cut short (a query or the decoder "
                        "programming did not complete): reception may be incomplete; restart the program, and if "
                        "it stays so, check the card's seat and its port (from %s)",
                  c.port, where.text.Chars());
        Fail(text);
        return kExitOk;
    case VXL_INIT_NET_LISTENING: {
        // Not an error: noted in the dump, no box.
        Text kept(g_run.problem, sizeof g_run.problem);
        kept.Add("note: the network build of the receiver library is listening for the relay (no card in this "
                 "build): the terminal shows what the relay sends");
        return kExitOk;
    }
    }
    return kExitOk;
}

constexpr UINT_PTR kStopTimer = 1;
constexpr UINT_PTR kSecondTimer = 2;
constexpr UINT_PTR kMarkTimer = 3;
constexpr UINT_PTR kHintTimer = 4;
constexpr UINT_PTR kPollTimer = 5;
constexpr UINT_PTR kKeysTimer = 6;
constexpr UINT kPollMs = 200;

void DiagnoseSilence()
{
    g_run.lib.CtrlIntr(0);
    FetchRecords();
    int32_t packets = 0, decoded = 0;
    g_run.lib.TestResult(&packets, &decoded);
    const ConfigView& c = g_config;
    if (packets > 0) {
        SetTimer(g_run.window, kPollTimer, kPollMs, nullptr);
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

// --- navigation ---------------------------------------------------------------------------

void ShowView(int view)
{
    g_view.view = view;
    g_view.screen = kScreenMarket;
    g_view.cursor = 0;
    g_view.rowCount = 0;
    g_view.dirty = true;
    DrawAll();
}

void MoveCursor(int to)
{
    if (g_view.rowCount == 0)
        return;
    if (to < 0)
        to = 0;
    if (to >= g_view.rowCount)
        to = g_view.rowCount - 1;
    const int oldPage = g_view.page;
    const int oldLine = g_view.cursor - oldPage * g_layout.rowsPerPage;
    g_view.cursor = to;
    PlacePage();
    if (g_view.page != oldPage) {
        DrawPage();
    } else {
        DrawLine(oldLine);
        DrawLine(to - g_view.page * g_layout.rowsPerPage);
    }
}

void OpenStock(int stock)
{
    const Stock& s = g_stocks[stock];
    memcpy(g_view.stockCode, s.code, 7);
    g_view.stockMarket = s.market;
    g_view.screen = kScreenStock;
    DrawAll();
}

void SortBy(int column)
{
    if (g_view.sortColumn == column)
        g_view.descending = !g_view.descending;
    else {
        g_view.sortColumn = column;
        g_view.descending = column != kCode && column != kName; // the gainers first
    }
    g_view.cursor = 0;
    g_view.rowCount = 0;
    g_view.dirty = true;
    DrawAll();
}

// The pinyin initial of a GB2312 first-level character (0xB0A1..0xD7F9,
// ordered by pinyin): the first code of each of the 23 initials; 0 for any
// other character, which matches by its code only.
char PinyinInitial(vxl_u8 lead, vxl_u8 trail)
{
    static const struct {
        vxl_u16 first;
        char initial;
    } kInitials[] = {
        {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
        {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
        {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
        {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
    };
    const vxl_u16 code = static_cast<vxl_u16>(lead << 8 | trail);
    if (code < 0xB0A1 || code > 0xD7F9)
        return 0;
    char initial = 0;
    for (const auto& k : kInitials)
        if (code >= k.first)
            initial = k.initial;
    return initial;
}

// The initials of a name: letters as they are (upper case), a first-level
// character as its pinyin initial, any other character as '?'.
void NameInitials(const char* name, char* out, int capacity)
{
    int n = 0;
    for (int i = 0; name[i] && n < capacity - 1;) {
        const vxl_u8 c = static_cast<vxl_u8>(name[i]);
        if (c >= 0x81 && name[i + 1]) {
            const char k = PinyinInitial(c, static_cast<vxl_u8>(name[i + 1]));
            out[n++] = k ? k : '?';
            i += 2;
        } else {
            out[n++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : static_cast<char>(c);
            ++i;
        }
    }
    out[n] = 0;
}

// The first stock (market and code order) whose code begins with the typed
// digits or whose name's initials begin with the typed letters; -1 none.
int MatchJump(const char* typed)
{
    const bool digits = typed[0] >= '0' && typed[0] <= '9';
    const int n = lstrlenA(typed);
    if (n == 0)
        return -1;
    for (int i = 0; i < g_stockCount; ++i) {
        char initials[16];
        const char* against = g_stocks[i].code;
        if (!digits) {
            NameInitials(g_stocks[i].name, initials, sizeof initials);
            against = initials;
        }
        int k = 0;
        while (k < n && against[k] == typed[k])
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

void JumpKey(char c)
{
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 32);
    if (!g_view.jumpOpen) {
        g_view.jumpOpen = true;
        g_view.jumpLength = 0;
    }
    if (g_view.jumpLength < static_cast<int>(sizeof g_view.jump) - 1)
        g_view.jump[g_view.jumpLength++] = c;
    g_view.jump[g_view.jumpLength] = 0;
    DrawStatus();
}

// Enter in the jump box: the stock's market view, the page with it, its view.
void JumpGo()
{
    const int i = MatchJump(g_view.jump);
    g_view.jumpOpen = false;
    g_view.jumpLength = 0;
    g_view.jump[0] = 0;
    if (i < 0) {
        DrawStatus();
        return;
    }
    g_view.view = g_stocks[i].market;
    g_view.screen = kScreenMarket;
    g_view.rowCount = 0;
    RebuildOrder();
    for (int k = 0; k < g_view.rowCount; ++k)
        if (g_view.rows[k] == i)
            g_view.cursor = k;
    PlacePage();
    OpenStock(i);
}

void ExportNow()
{
    Buffer<MAX_PATH + 64> path;
    const bool ok = ExportView(path.text);
    Text note(g_days.note, sizeof g_days.note);
    note.Add(ok ? "已导出 " : "导出失败 ");
    note.Add(path.text.Chars());
    DrawStatus();
}

void OnKey(WPARAM key)
{
    if (g_view.jumpOpen) {
        if (key == VK_RETURN) {
            JumpGo();
        } else if (key == VK_ESCAPE) {
            g_view.jumpOpen = false;
            DrawStatus();
        } else if (key == VK_BACK && g_view.jumpLength > 0) {
            g_view.jump[--g_view.jumpLength] = 0;
            DrawStatus();
        }
        return;
    }
    if (key >= VK_F1 && key <= VK_F5) {
        ShowView(static_cast<int>(key - VK_F1));
        return;
    }
    if (g_view.screen != kScreenMarket) {
        if (key == VK_ESCAPE) {
            g_view.screen = g_view.screen == kScreenCandles ? kScreenStock : kScreenMarket;
            DrawAll();
        } else if (key == VK_F9 && g_view.screen == kScreenStock) {
            ReadCandles();
            g_view.screen = kScreenCandles;
            DrawAll();
        }
        return;
    }
    if (g_view.dirty)
        RebuildOrder();
    const int per = g_layout.rowsPerPage;
    switch (key) {
    case VK_NEXT: MoveCursor(g_view.page * per + per > g_view.rowCount - 1 ? g_view.cursor : (g_view.page + 1) * per); break;
    case VK_PRIOR: MoveCursor(g_view.page > 0 ? (g_view.page - 1) * per : 0); break;
    case VK_DOWN: MoveCursor(g_view.cursor + 1); break;
    case VK_UP: MoveCursor(g_view.cursor - 1); break;
    case VK_HOME: MoveCursor(0); break;
    case VK_END: MoveCursor(g_view.rowCount - 1); break;
    case VK_TAB: ShowView((g_view.view + 1) % kViews); break;
    case VK_F6: SortBy((g_view.sortColumn + 1) % kColumnCount); break;
    case VK_F7: SortBy(g_view.sortColumn); break;
    case VK_F8: ExportNow(); break;
    case VK_INSERT: ToggleWatch(true); break;
    case VK_DELETE:
        ToggleWatch(false);
        if (g_view.dirty)
            DrawAll();
        break;
    case VK_RETURN:
        if (g_view.cursor < g_view.rowCount)
            OpenStock(g_view.rows[g_view.cursor]);
        break;
    }
    DrawTabs();
}

// A click: a column title sorts by it, a row takes the cursor, the page
// marks turn the page; a double click on a row opens its stock.
void OnClick(int x, int y, bool twice)
{
    if (g_view.screen != kScreenMarket)
        return;
    const Layout& l = g_layout;
    if (y >= l.tabs.top && y < l.tabs.bottom && x >= l.tabs.right - 100) {
        OnKey(x >= l.tabs.right - 52 ? VK_NEXT : VK_PRIOR);
        return;
    }
    if (y >= l.header.top && y < l.header.bottom) {
        int left = l.rows.left + 2;
        for (int c = 0; c < l.columns; ++c) {
            if (x >= left && x < left + kColumns[c].width) {
                SortBy(c);
                return;
            }
            left += kColumns[c].width;
        }
        return;
    }
    if (y >= l.rows.top && y < l.rows.bottom && x >= l.rows.left && x < l.rows.right) {
        if (g_view.dirty)
            RebuildOrder();
        const int at = g_view.page * l.rowsPerPage + (y - l.rows.top) / kLineHeight;
        if (at >= g_view.rowCount)
            return;
        MoveCursor(at);
        if (twice)
            OpenStock(g_view.rows[at]);
    }
}

// --keys: key names and typed text, comma-separated, fed to the window as
// its own messages one by one (PGDN PGUP UP DOWN HOME END ENTER ESC TAB
// INS DEL BACK F1..F9, CLICK:X:Y, DBLCLICK:X:Y, WAIT:CODE (until the stock
// has its row), PAGES:N (until the view has N pages), CLOSE (the window's
// own close: the dump is written), anything else typed as characters), one
// every 100 ms from the third second on. The waits let a harness run the
// same keys on a machine of any speed.
const char* g_keysAt = nullptr;

bool NextKey()
{
    if (!g_keysAt || !*g_keysAt)
        return false;
    char token[64];
    int n = 0;
    const char* next = g_keysAt;
    while (*next && *next != ',' && n < 63)
        token[n++] = *next++;
    token[n] = 0;
    if (*next == ',')
        ++next;
    // WAIT:CODE holds the keys after it until the stock has its row.
    if (n == 11 && memcmp(token, "WAIT:", 5) == 0) {
        const int market = VxqCodeMarket(token + 5);
        if (market == VXQ_NO_MARKET || FindStock(market, token + 5) < 0)
            return true;
        g_keysAt = next;
        return true;
    }
    // PAGES:N holds them until the view's order (rebuilt once a second)
    // fills N pages.
    if (n > 6 && memcmp(token, "PAGES:", 6) == 0) {
        long pages = 0;
        if (ParseNumber(token + 6, 0, 1000, &pages) && g_view.pages < pages)
            return true;
        g_keysAt = next;
        return true;
    }
    g_keysAt = next;
    if (Same(token, "CLOSE")) {
        PostMessageA(g_run.window, WM_CLOSE, 0, 0);
        return true;
    }
    static const struct {
        const char* name;
        WPARAM key;
    } kNames[] = {
        {"PGDN", VK_NEXT}, {"PGUP", VK_PRIOR}, {"UP", VK_UP},      {"DOWN", VK_DOWN},  {"HOME", VK_HOME},
        {"END", VK_END},   {"ENTER", VK_RETURN}, {"ESC", VK_ESCAPE}, {"TAB", VK_TAB},  {"INS", VK_INSERT},
        {"DEL", VK_DELETE}, {"BACK", VK_BACK}, {"F1", VK_F1},      {"F2", VK_F2},      {"F3", VK_F3},
        {"F4", VK_F4},     {"F5", VK_F5},      {"F6", VK_F6},      {"F7", VK_F7},      {"F8", VK_F8},
        {"F9", VK_F9},
    };
    for (const auto& k : kNames)
        if (Same(token, k.name)) {
            PostMessageA(g_run.window, WM_KEYDOWN, k.key, 1);
            return true;
        }
    const bool dbl = n > 9 && memcmp(token, "DBLCLICK:", 9) == 0;
    if (dbl || (n > 6 && memcmp(token, "CLICK:", 6) == 0)) {
        const char* p = token + (dbl ? 9 : 6);
        long x = 0, y = 0;
        const char* colon = p;
        while (*colon && *colon != ':')
            ++colon;
        if (*colon && ParseNumber(p, ':', 4096, &x) && ParseNumber(colon + 1, 0, 4096, &y)) {
            PostMessageA(g_run.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
            if (dbl)
                PostMessageA(g_run.window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
        }
        return true;
    }
    for (int i = 0; i < n; ++i)
        PostMessageA(g_run.window, WM_CHAR, static_cast<WPARAM>(static_cast<vxl_u8>(token[i])), 1);
    return true;
}

// --- the window ------------------------------------------------------------------------

void EverySecond()
{
    Counters& c = g_run.counters;
    const DWORD now = GetTickCount();
    const DWORD elapsed = now - c.lastSecond;
    if (elapsed > 0 && elapsed < 0x7FFFFFFF)
        c.perSecond = MulDiv(static_cast<int>(c.records - c.recordsAtLastSecond), 1000, static_cast<int>(elapsed));
    c.recordsAtLastSecond = c.records;
    c.lastSecond = now;
    // A sorted view follows the prices once a second (not per record).
    if (g_view.screen == kScreenMarket && (g_view.dirty || (g_view.sortColumn != kCode && g_view.sortColumn != kName))) {
        RebuildOrder();
        DrawPage();
    } else if (g_view.dirty) {
        DrawAll();
    }
    DrawStatus();
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == g_run.notifyMessage && message != 0) {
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
    case WM_SIZE: {
        const int w = LOWORD(lParam), h = HIWORD(lParam);
        if (w > 0 && h > 0 && g_screen.dc) {
            ComputeLayout(w, h);
            if (SizeSurface(w, h)) {
                PlaceList();
                DrawAll();
            }
        }
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_CTLCOLORLISTBOX:
        SetTextColor(reinterpret_cast<HDC>(wParam), kFlat);
        SetBkColor(reinterpret_cast<HDC>(wParam), kGround);
        return reinterpret_cast<LRESULT>(g_screen.ground);
    case WM_KEYDOWN:
        OnKey(wParam);
        return 0;
    case WM_CHAR: {
        const char c = static_cast<char>(wParam);
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            JumpKey(c);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(window);
        OnClick(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), message == WM_LBUTTONDBLCLK);
        return 0;
    case WM_TIMER:
        if (wParam == kStopTimer)
            PostMessageA(window, WM_CLOSE, 0, 0);
        else if (wParam == kSecondTimer) {
            EverySecond();
            // Another program's way to end a run as the window's own close
            // does (a test harness that cannot reach the window).
            if (g_run.options.stopFile && GetFileAttributesA(g_run.options.stopFile) != INVALID_FILE_ATTRIBUTES)
                PostMessageA(window, WM_CLOSE, 0, 0);
        }
        else if (wParam == kMarkTimer)
            AgeMarks();
        else if (wParam == kPollTimer)
            FetchRecords();
        else if (wParam == kKeysTimer) {
            if (!NextKey())
                KillTimer(window, kKeysTimer);
        } else if (wParam == kHintTimer) {
            KillTimer(window, kHintTimer);
            if (g_run.options.keys) {
                g_keysAt = g_run.options.keys;
                SetTimer(window, kKeysTimer, 100, nullptr);
            }
            if (g_run.counters.notifications == 0)
                DiagnoseSilence();
        }
        return 0;
    case WM_CLOSE:
        KeepDay(true, false);
        DumpBoard();
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The window: resizable, its client area the given size at start.
HWND CreateBoardWindow(HINSTANCE instance)
{
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "RcvBoard";
    if (!RegisterClassA(&wc))
        return nullptr;
    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT r = {0, 0, g_run.options.width, g_run.options.height};
    AdjustWindowRect(&r, style, FALSE);
    return CreateWindowExA(0, wc.lpszClassName, "RcvBoard 行情终端 - 按 VxlRcv 虚拟卡默认广播的格式解码", style,
                           0, 0, r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
}

HWND CreateMessageList(HWND window, HINSTANCE instance)
{
    const RECT& l = g_layout.list;
    HWND list = CreateWindowExA(0, "LISTBOX", "",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT | LBS_NOSEL,
                                l.left, l.top, l.right - l.left, l.bottom - l.top, window, nullptr, instance, nullptr);
    if (list)
        SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(g_screen.font), FALSE);
    return list;
}

// --- start-up --------------------------------------------------------------------------

// The library and its exports (RegisterInfo too: the terminal registers
// the sub-items it shows); the reason in a box when it cannot be loaded.
int LoadReceiver(const char* name, Library* lib)
{
    static char error[kLoadErrorBytes];
    const int rc = LoadReceiverLibrary(name, lib, true, error);
    if (rc != kExitOk)
        Fail(error);
    return rc;
}

// A system whose code page is not 936 draws the GBK names as other
// characters: say so once, in English and in Chinese (the Chinese through
// MessageBoxW, which Windows 95 has, bound at run time; without it English
// only), and go on.
void CheckCodePage()
{
    if (GetACP() == 936)
        return;
    g_run.codePageNote = "note: the system code page is not 936 (Chinese, GBK): the names of stocks and the "
                         "messages draw as other characters; run the terminal on a Chinese Windows";
    Text kept(g_run.problem, sizeof g_run.problem);
    kept.Add(g_run.codePageNote);
    if (g_run.options.noBox)
        return;
    typedef int(WINAPI * MessageBoxWProc)(HWND, const wchar_t*, const wchar_t*, UINT);
    HMODULE user = GetModuleHandleA("USER32.DLL");
    MessageBoxWProc boxW =
        user ? reinterpret_cast<MessageBoxWProc>(reinterpret_cast<void*>(GetProcAddress(user, "MessageBoxW"))) : nullptr;
    static wchar_t wide[512];
    // The Chinese text from GBK bytes (MultiByteToWideChar knows code page
    // 936 where it is installed; else the English alone).
    static const char kChinese[] = "\r\n\r\n系统代码页不是 936（中文 GBK）：股票名称和消息会显示为乱码，请在中文 Windows 上运行。";
    const int n = boxW ? MultiByteToWideChar(936, 0, kChinese, -1, wide + 0, 256) : 0;
    if (n > 0) {
        static wchar_t all[768];
        int k = 0;
        for (const char* c = g_run.codePageNote; *c && k < 500; ++c)
            all[k++] = static_cast<wchar_t>(static_cast<vxl_u8>(*c));
        for (int i = 0; wide[i] && k < 767; ++i)
            all[k++] = wide[i];
        all[k] = 0;
        boxW(nullptr, all, L"RcvBoard", MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    } else {
        MessageBoxA(nullptr, g_run.codePageNote, "RcvBoard", MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    }
}

void FindProgramDir()
{
    GetModuleFileNameA(nullptr, g_run.programDir, sizeof g_run.programDir);
    int cut = 0;
    for (int i = 0; g_run.programDir[i]; ++i)
        if (g_run.programDir[i] == '\\' || g_run.programDir[i] == '/')
            cut = i;
    g_run.programDir[cut] = 0;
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
                    "usage: RcvBoard [--seconds N] [--dump FILE] [--records FILE] [--no-box] [--library PATH] "
                    "[--days DIR] [--watch FILE] [--size WxH|max] [--keys LIST] [--stop-file FILE]",
                    "RcvBoard", MB_OK | MB_ICONINFORMATION);
        return kExitUsage;
    }
    g_run.instance = instance;
    g_run.recordsFile = INVALID_HANDLE_VALUE;
    FindProgramDir();
    CheckCodePage();
    int rc = LoadReceiver(g_run.options.library, &g_run.lib);
    if (rc != kExitOk)
        return rc;

    ComputeLayout(g_run.options.width, g_run.options.height);
    g_run.window = CreateBoardWindow(instance);
    if (!g_run.window || !CreateSurface(g_run.window)) {
        static char text[256];
        wsprintfA(text, "error: cannot create the terminal's window (Windows error %lu)", GetLastError());
        Fail(text);
        return kExitNoWindow;
    }
    g_run.list = CreateMessageList(g_run.window, instance);
    g_run.notifyMessage = RegisterWindowMessageA("RcvBoard.CardData");
    if (g_run.notifyMessage == 0)
        g_run.notifyMessage = WM_APP + 1;
    g_view.sortColumn = kCode;
    ReadWatchList();
    OpenDays();
    DrawAll();

    ReadConfig(&g_config);
    const int32_t result = g_run.lib.InitRcv(g_run.window, g_run.notifyMessage);
    rc = ExplainInit(result, g_config);
    if (rc != kExitOk) {
        if (rc != kExitNoCard)
            g_run.lib.RetrieveCard();
        DestroyWindow(g_run.window);
        CloseDays();
        return rc;
    }
    // What the terminal shows besides the configured items: the quotations,
    // and the indices and minute data, sub-items that a registered item does
    // not bring by itself (registering the indices brings their class-3
    // sub-items, the stocks' day and book records).
    static const vxl_i32 kItems[][2] = {{2, 1}, {3, 1}, {18, 2}, {19, 2}, {33, 2}, {49, 2}, {34, 2}, {50, 2}};
    for (const auto& item : kItems)
        g_run.lib.RegisterInfo(item[0], item[1]);
    if (g_run.options.records)
        g_run.recordsFile = CreateFileA(g_run.options.records, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);

    ShowWindow(g_run.window, g_run.options.maximized ? SW_SHOWMAXIMIZED : show);
    UpdateWindow(g_run.window);
    g_run.visible = true;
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
    g_run.visible = false;
    g_run.lib.RetrieveCard();
    if (g_run.recordsFile != INVALID_HANDLE_VALUE)
        CloseHandle(g_run.recordsFile);
    DestroySurface();
    CloseDays();
    return kExitOk;
}

} // namespace

extern "C" void BoardStart()
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
    ExitProcess(static_cast<UINT>(BoardMain(GetModuleHandleA(nullptr), show)));
}
