// The quote terminal's market: what the delivered records make of the
// stocks, the two indices and their minute points, the short messages and
// notices, and the broadcast clock. Plain C++ over the kit's vxlquote.h:
// no windows.h, no heap, no C library beyond memcpy, memmove, memset and
// memcmp, so that it builds for the shipped RcvBoard.exe and on any host
// (its tests and fuzz target).
//
// A record is taken by TakeRecord. What changes for the screen is told
// through MarketEvents, whose hooks may be null: RcvBoard draws there.
//
// The hold-until-confirmed rule: a damaged record can pass every check of
// the readers, so nothing it would change on the screen is shown on its
// word alone. A new code gets its row when a second record agrees (its next
// quotation row with the same name, or its day or book record); another
// name for a code, another previous close for an index and another text
// for a message slot each wait for a second agreeing record. Each record
// held counts in counters.held.
//
// Texts are GBK (code page 936): compile with -fexec-charset=GBK.
#ifndef RCV_TERMINAL_MARKET_H
#define RCV_TERMINAL_MARKET_H

#include "vxlquote.h"

namespace terminal {

// Byte order of two zero-terminated strings (GBK's order: first-level
// characters by pinyin), not the locale's.
int CompareBytes(const char* a, const char* b);
inline bool Same(const char* a, const char* b) { return CompareBytes(a, b) == 0; }

// One stock: its row, its day and book, its intraday points. The stocks are
// kept in market and code order; a stock is found by binary search.
constexpr int kStockCapacity = 1024;
struct Stock {
    vxl_u8 market;
    bool halted;
    bool marked;     // the terminal's: drawn with the "just changed" ground
    bool hasDay, hasBook;
    char code[7];
    char name[9];
    vxl_i32 previousClose, last, high, low;
    vxl_i32 open;
    vxl_u32 volume, turnover, shares;
    vxl_i32 bid, ask;
    vxl_u32 bidVolume, askVolume;
    vxl_u32 changedAt; // the terminal's: the tick count when its row last changed
    // A quotation that contradicts the row (another name): held until a
    // second agreeing one confirms it.
    bool pending;
    char pendingName[9];
    // The intraday chart: the last price and the day's volume at the end of
    // each trading minute that had a quote (0: none).
    vxl_i32 minutePrice[VXQ_TRADING_MINUTES];
    vxl_u32 minuteVolume[VXQ_TRADING_MINUTES];
};

// New codes seen once, waiting for a second agreeing record before they get
// a row: the stock's next quotation row with the same name, or its day or
// book record (the station sends the three together). The oldest gives way.
constexpr int kNewCapacity = 1024;
struct NewCode {
    bool inUse;
    vxl_u8 market;
    char code[7];
    char name[9];
    vxl_u32 seenAt;
    VxqQuotation q; // the row as first seen
};

// An index, its chart's points and how many minute records came.
struct IndexBoard {
    bool known;
    VxqIndex value;
    vxl_i32 pendingClose; // another previous close seen once (0: none)
    vxl_i32 point[VXQ_TRADING_MINUTES];  // 0: none
    vxl_u32 volume[VXQ_TRADING_MINUTES];
    int points;
    long minuteRecords;
};

// The short messages and notices in the list, newest on top: one entry per
// message slot (an item and its Segment; a notice's item, Segment -1), its
// newest text. A new text of a slot is held until it comes a second time.
constexpr int kNoticeBytes = 256 * VXL_PAYLOAD_SIZE; // the longest notice: 256 parts
constexpr int kMessageCapacity = 48;
constexpr int kMessageBytes = kNoticeBytes + 32;
struct Message {
    bool inUse;
    vxl_u32 number;
    vxl_u8 infoClass;
    int segment;
    vxl_u32 order;            // when it last changed, for the list's order
    char text[kMessageBytes]; // the list's line: time, kind, text
    int pendingLength;        // a new text seen once (-1: none)
    char pending[kNoticeBytes];
};
// Where a message line's text starts: after "hh:mm:ss" and "  短讯 " (GBK).
constexpr int kMessageTextAt = 8 + 7;

// Notices being joined, one per item (class 4 and 5).
constexpr int kNoticeCapacity = 8;
struct Notice {
    bool inUse;
    vxl_u32 number;
    vxl_u8 infoClass;
    int nextPart; // -1: waiting for part 0
    int length;
    char text[kNoticeBytes];
};

struct MarketCounters {
    long undecodable; // records the readers refuse
    long held;        // records held until confirmed
    long noRoom;      // stocks beyond kStockCapacity
};

struct Market {
    Stock stocks[kStockCapacity];
    int stockCount;
    NewCode newCodes[kNewCapacity];
    IndexBoard indices[2];
    Message messages[kMessageCapacity];
    vxl_u32 messageOrder;
    Notice notices[kNoticeCapacity];
    bool clockKnown;
    VxqClock clock;
    MarketCounters counters;
};

// The one market of the program (zero at start).
extern Market g_market;

// What a record changed, for the screen. Every hook may be null.
struct MarketEvents {
    void (*stocksRenumbered)();                // a new row: stock indices moved
    void (*quotation)(int stock, bool moved);  // a quotation row taken; moved: a shown value changed
    void (*day)(int stock, bool moved);        // a day record taken; moved: its open or volume changed
    void (*index)(int m, bool moved, bool closeMoved);
    void (*minute)(int m);                     // a new or changed minute point of index m
    void (*messages)();                        // the list's texts changed
    void (*dayEnding)();                       // a new date is coming: the old day is still there
    void (*newDay)();                          // the intraday points were cleared for the new date
    void (*clock)();                           // the broadcast clock was set
};

// Back to the empty market of the start.
void ResetMarket();

// Takes one delivered record; `now` is a millisecond tick count (for which
// seen-once code gives way first).
void TakeRecord(const InfoRecord& r, vxl_u32 now, const MarketEvents& events);

// The stock's index, or -1.
int FindStock(int market, const char* code);

// The trading minute now, by the broadcast clock; -1 outside trading hours.
int ClockMinute();

// The intraday points of every stock and index cleared, the day and book
// records forgotten: a new date.
void StartNewDay();

} // namespace terminal

#endif // RCV_TERMINAL_MARKET_H
