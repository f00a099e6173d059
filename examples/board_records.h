// The default broadcast's payloads as RcvBoard reads them (docs/broadcast.md):
// quotation rows, indices, minute data and the broadcast clock. A real
// station's layout is its operator's; these are the virtual card's.
//
// Plain C++ on vxlrcv.h alone (no Windows, no C library), so that the same
// decoding builds into the board and into a host test. Every reader checks
// what it can and returns false for a record it cannot decode; the board
// counts and shows those.
#ifndef RCV_BOARD_RECORDS_H
#define RCV_BOARD_RECORDS_H

#include "vxlrcv.h"

namespace board {

// The markets of the board, in the order it shows them.
enum Market { kShanghaiA, kShenzhenA, kShanghaiB, kShenzhenB, kMarkets, kNoMarket = kMarkets };

// Items (number, class) of the default broadcast.
struct Item {
    vxl_u32 number;
    vxl_u8 infoClass;
};
constexpr Item kQuotationItems[kMarkets] = {{2, 1}, {3, 1}, {18, 2}, {19, 2}};
constexpr Item kIndexItems[2] = {{33, 2}, {49, 2}};  // Shanghai, Shenzhen
constexpr Item kMinuteItems[2] = {{34, 2}, {50, 2}}; // Shanghai, Shenzhen
constexpr Item kClockItem = {0x10001, 5};

inline bool IsItem(const InfoRecord& r, const Item& item) { return r.Number == item.number && r.Class == item.infoClass; }

// The market of a quotation record, kNoMarket for any other record.
inline int QuotationMarket(const InfoRecord& r)
{
    for (int m = 0; m < kMarkets; ++m)
        if (IsItem(r, kQuotationItems[m]))
            return m;
    return kNoMarket;
}

// 0 Shanghai, 1 Shenzhen, -1 neither.
inline int IndexMarket(const InfoRecord& r) { return IsItem(r, kIndexItems[0]) ? 0 : IsItem(r, kIndexItems[1]) ? 1 : -1; }
inline int MinuteMarket(const InfoRecord& r) { return IsItem(r, kMinuteItems[0]) ? 0 : IsItem(r, kMinuteItems[1]) ? 1 : -1; }

// Unsigned 32-bit little-endian at `offset`.
inline vxl_u32 U32At(const vxl_u8* p, int offset)
{
    return vxl_u32(p[offset]) | vxl_u32(p[offset + 1]) << 8 | vxl_u32(p[offset + 2]) << 16 | vxl_u32(p[offset + 3]) << 24;
}

inline bool IsDigit(vxl_u8 c) { return c >= '0' && c <= '9'; }

// Prices above this are taken for damage: they would not fit the signed
// arithmetic of the change (1/1000 units: two million currency units).
constexpr vxl_u32 kPriceLimit = 0x7FFFFFFF;

// A quotation row, 30 bytes: code (6 ASCII digits), name (8 bytes GBK),
// previous close, last, high, low (1/1000 of the currency unit).
struct Quotation {
    char code[7];   // zero-terminated
    char name[9];   // GBK, zero-terminated
    vxl_i32 previousClose, last, high, low;
};
constexpr int kQuotationBytes = 30;

inline bool ReadQuotation(const InfoRecord& r, Quotation* q)
{
    if (r.PayloadLength < kQuotationBytes || r.PayloadLength > VXL_PAYLOAD_SIZE)
        return false;
    const vxl_u8* p = r.Payload;
    for (int i = 0; i < 6; ++i) {
        if (!IsDigit(p[i]))
            return false;
        q->code[i] = char(p[i]);
    }
    q->code[6] = 0;
    // The name: GBK text, padded with blanks or zeros; a zero ends it.
    int n = 0;
    for (; n < 8 && p[6 + n] != 0; ++n)
        q->name[n] = char(p[6 + n]);
    q->name[n] = 0;
    const vxl_u32 prices[4] = {U32At(p, 14), U32At(p, 18), U32At(p, 22), U32At(p, 26)};
    for (vxl_u32 v : prices)
        if (v == 0 || v > kPriceLimit)
            return false;
    q->previousClose = vxl_i32(prices[0]);
    q->last = vxl_i32(prices[1]);
    q->high = vxl_i32(prices[2]);
    q->low = vxl_i32(prices[3]);
    // The day's range holds the last price.
    return q->low <= q->last && q->last <= q->high;
}

// An index record, 16 bytes: index and previous close (1/100 point),
// volume (lots), turnover (10,000 yuan).
struct IndexValue {
    vxl_i32 value, previousClose;
    vxl_u32 volume, turnover;
};
constexpr int kIndexBytes = 16;

inline bool ReadIndex(const InfoRecord& r, IndexValue* x)
{
    if (r.PayloadLength < kIndexBytes || r.PayloadLength > VXL_PAYLOAD_SIZE)
        return false;
    const vxl_u32 value = U32At(r.Payload, 0), close = U32At(r.Payload, 4);
    if (value == 0 || close == 0 || value > kPriceLimit || close > kPriceLimit)
        return false;
    x->value = vxl_i32(value);
    x->previousClose = vxl_i32(close);
    x->volume = U32At(r.Payload, 8);
    x->turnover = U32At(r.Payload, 12);
    return true;
}

// Trading minutes: 09:30 to 11:29 are 0 to 119, 13:00 to 14:59 are 120 to 239.
constexpr int kTradingMinutes = 240;

// The trading minute of a clock time, -1 outside trading hours.
inline int TradingMinute(int hour, int minute)
{
    const int t = hour * 60 + minute;
    if (t >= 9 * 60 + 30 && t < 11 * 60 + 30)
        return t - (9 * 60 + 30);
    if (t >= 13 * 60 && t < 15 * 60)
        return 120 + t - 13 * 60;
    return -1;
}

// A minute record, 12 bytes: "HHMM", index at that minute (1/100 point),
// volume in that minute. Segment counts the trading minute; the two must agree.
struct MinutePoint {
    int minute; // 0..239
    vxl_i32 value;
    vxl_u32 volume;
};
constexpr int kMinuteBytes = 12;

inline bool ReadMinute(const InfoRecord& r, MinutePoint* m)
{
    if (r.PayloadLength < kMinuteBytes || r.PayloadLength > VXL_PAYLOAD_SIZE)
        return false;
    const vxl_u8* p = r.Payload;
    for (int i = 0; i < 4; ++i)
        if (!IsDigit(p[i]))
            return false;
    const int minute = TradingMinute((p[0] - '0') * 10 + (p[1] - '0'), (p[2] - '0') * 10 + (p[3] - '0'));
    if (minute < 0 || (r.Segment >= 0 && r.Segment != minute))
        return false;
    const vxl_u32 value = U32At(p, 4);
    if (value == 0 || value > kPriceLimit)
        return false;
    m->minute = minute;
    m->value = vxl_i32(value);
    m->volume = U32At(p, 8);
    return true;
}

// The broadcast clock, 15 bytes: "YYYYMMDD HHMMSS".
struct BroadcastTime {
    int year, month, day, hour, minute, second;
};
constexpr int kClockBytes = 15;

inline bool ReadClock(const InfoRecord& r, BroadcastTime* t)
{
    if (r.PayloadLength < kClockBytes || r.PayloadLength > VXL_PAYLOAD_SIZE)
        return false;
    const vxl_u8* p = r.Payload;
    for (int i = 0; i < kClockBytes; ++i)
        if (i == 8 ? p[i] != ' ' : !IsDigit(p[i]))
            return false;
    auto number = [p](int at, int digits) {
        int v = 0;
        for (int i = 0; i < digits; ++i)
            v = v * 10 + (p[at + i] - '0');
        return v;
    };
    t->year = number(0, 4);
    t->month = number(4, 2);
    t->day = number(6, 2);
    t->hour = number(9, 2);
    t->minute = number(11, 2);
    t->second = number(13, 2);
    return t->month >= 1 && t->month <= 12 && t->day >= 1 && t->day <= 31 && t->hour < 24 && t->minute < 60 &&
           t->second < 60;
}

// A change in hundredths of a percent of `base`, rounded half away from zero.
inline int PercentHundredths(vxl_i32 change, vxl_i32 base)
{
    if (base <= 0)
        return 0;
    const double x = double(change) * 10000.0 / double(base);
    return int(x >= 0 ? x + 0.5 : x - 0.5);
}

} // namespace board

#endif
