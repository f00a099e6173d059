/*
 * vxlquote.h: readers of the virtual card's default broadcast, the payloads
 * of its quotation rows, indices, minute data, stocks' day and book records,
 * broadcast clock and texts (docs/broadcast.md), for applications of
 * VxlRcv.dll. A real station's layouts are its operator's: a program for one
 * reads that station's.
 *
 * Plain C89 over the bytes of an InfoRecord (vxlrcv.h): no <windows.h>, no C
 * library, no 64-bit type, no floating point, no division by a 64-bit
 * number. Every function is static in this header (include it in as many
 * files as you like). Every reader returns 1 for a record it has read and 0
 * for one that cannot belong to its item; a 0 leaves *out unspecified. What
 * a reader refuses:
 *
 *   - a payload of another length than the layout's (the default
 *     broadcast sends each of these items with a length byte);
 *   - a stock code that is not six ASCII digits of its market: Shanghai A
 *     shares begin with 6, Shenzhen A shares with 0 or 3, Shanghai B shares
 *     with 9, Shenzhen B shares with 2;
 *   - a name or text with a control byte (below 0x20, or 0x7F) or a byte
 *     that is not GBK (a lead byte 0x81..0xFE needs a trail byte 0x40..0xFE
 *     other than 0x7F; 0x80 and 0xFF stand alone nowhere);
 *   - a price of 0 (except a halted stock's last, high and low, all three 0)
 *     or above 0x7FFFFFFF, a last price outside the day's range;
 *   - an index more than a fifth away from its previous close, a minute
 *     value more than a fifth away from its index's previous close (the
 *     caller gives it; 0 when not yet known accepts any value);
 *   - a clock that is not "YYYYMMDD HHMMSS" of a real date and time;
 *   - a minute outside the trading hours or disagreeing with its Segment;
 *   - a best bid above the best ask.
 *
 * A record a reader accepts may still be damaged: its check value does not
 * cover the packet header, so a hit on the header can make one plausible
 * item of another. A program that shows a market holds a record that
 * contradicts what it shows until a second one agrees (as RcvBoard does).
 */
#ifndef VXLQUOTE_H
#define VXLQUOTE_H

#include "vxlrcv.h"

#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#define VXQ_FN static inline
#elif defined(__GNUC__) || defined(__clang__)
#define VXQ_FN static __attribute__((unused))
#else
#define VXQ_FN static
#endif

/* The markets, in the order quote screens show them. */
#define VXQ_SHANGHAI_A 0
#define VXQ_SHENZHEN_A 1
#define VXQ_SHANGHAI_B 2
#define VXQ_SHENZHEN_B 3
#define VXQ_MARKETS 4
#define VXQ_NO_MARKET (-1)

/* The exchanges (of an index, a minute record, a day or book record). */
#define VXQ_SHANGHAI 0
#define VXQ_SHENZHEN 1

/* Items (number, class) of the default broadcast. */
#define VXQ_ITEM_CLOCK_NUMBER 0x10001u
#define VXQ_ITEM_CLOCK_CLASS 5

/* Payload sizes. */
#define VXQ_QUOTATION_BYTES 30
#define VXQ_INDEX_BYTES 16
#define VXQ_MINUTE_BYTES 12
#define VXQ_CLOCK_BYTES 15
#define VXQ_DAY_BYTES 22
#define VXQ_BOOK_BYTES 22

/* Prices and index values in 1/1000 of the currency unit and 1/100 point
   must not exceed this: the change of two of them then fits 32 bits. */
#define VXQ_PRICE_LIMIT 0x7FFFFFFFu

/* Trading minutes: 09:30 to 11:29 are 0 to 119, 13:00 to 14:59 120 to 239. */
#define VXQ_TRADING_MINUTES 240

/* ---- items ------------------------------------------------------------------ */

VXQ_FN int VxqIsItem(const InfoRecord *r, vxl_u32 number, int infoClass)
{
    return r->Number == number && r->Class == infoClass;
}

/* The market of a quotation record: (2,1) Shanghai A, (3,1) Shenzhen A,
   (18,2) Shanghai B, (19,2) Shenzhen B; VXQ_NO_MARKET for any other. */
VXQ_FN int VxqQuotationMarket(const InfoRecord *r)
{
    if (VxqIsItem(r, 2, 1))
        return VXQ_SHANGHAI_A;
    if (VxqIsItem(r, 3, 1))
        return VXQ_SHENZHEN_A;
    if (VxqIsItem(r, 18, 2))
        return VXQ_SHANGHAI_B;
    if (VxqIsItem(r, 19, 2))
        return VXQ_SHENZHEN_B;
    return VXQ_NO_MARKET;
}

/* The exchange of an item of two (Shanghai's number, Shenzhen's), -1 else. */
VXQ_FN int VxqExchangeOf(const InfoRecord *r, vxl_u32 shanghai, vxl_u32 shenzhen, int infoClass)
{
    return VxqIsItem(r, shanghai, infoClass) ? VXQ_SHANGHAI : VxqIsItem(r, shenzhen, infoClass) ? VXQ_SHENZHEN : -1;
}
/* Index (33,2)/(49,2); minute data (34,2)/(50,2); a stock's day
   (529,3)/(785,3); its best bid and ask (530,3)/(786,3). */
VXQ_FN int VxqIndexExchange(const InfoRecord *r) { return VxqExchangeOf(r, 33, 49, 2); }
VXQ_FN int VxqMinuteExchange(const InfoRecord *r) { return VxqExchangeOf(r, 34, 50, 2); }
VXQ_FN int VxqDayExchange(const InfoRecord *r) { return VxqExchangeOf(r, 529, 785, 3); }
VXQ_FN int VxqBookExchange(const InfoRecord *r) { return VxqExchangeOf(r, 530, 786, 3); }
VXQ_FN int VxqIsClock(const InfoRecord *r) { return VxqIsItem(r, VXQ_ITEM_CLOCK_NUMBER, VXQ_ITEM_CLOCK_CLASS); }

/* The exchange a market trades on. */
VXQ_FN int VxqMarketExchange(int market)
{
    return market == VXQ_SHANGHAI_A || market == VXQ_SHANGHAI_B ? VXQ_SHANGHAI : VXQ_SHENZHEN;
}

/* ---- bytes ------------------------------------------------------------------ */

/* 1 when the payload is exactly `bytes` long. */
VXQ_FN int VxqPayload(const InfoRecord *r, int bytes) { return r->PayloadLength == bytes; }

VXQ_FN vxl_u32 VxqU32(const vxl_u8 *p)
{
    return (vxl_u32)p[0] | (vxl_u32)p[1] << 8 | (vxl_u32)p[2] << 16 | (vxl_u32)p[3] << 24;
}

VXQ_FN int VxqIsDigit(vxl_u8 c) { return c >= '0' && c <= '9'; }

/* The market whose codes begin so, by their first digit; VXQ_NO_MARKET. */
VXQ_FN int VxqCodeMarket(const char *code)
{
    switch (code[0]) {
    case '6': return VXQ_SHANGHAI_A;
    case '0':
    case '3': return VXQ_SHENZHEN_A;
    case '9': return VXQ_SHANGHAI_B;
    case '2': return VXQ_SHENZHEN_B;
    }
    return VXQ_NO_MARKET;
}

/* Six ASCII digits into code[7]; 0 when they are not. */
VXQ_FN int VxqReadCode(const vxl_u8 *p, char *code)
{
    int i;
    for (i = 0; i < 6; ++i) {
        if (!VxqIsDigit(p[i]))
            return 0;
        code[i] = (char)p[i];
    }
    code[6] = 0;
    return 1;
}

/* 1 when bytes[0..count) are GBK text without control bytes. */
VXQ_FN int VxqIsGbkText(const vxl_u8 *bytes, int count)
{
    int i = 0;
    while (i < count) {
        const vxl_u8 c = bytes[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                return 0;
            ++i;
            continue;
        }
        if (c == 0x80 || c == 0xFF || i + 1 >= count)
            return 0;
        if (bytes[i + 1] < 0x40 || bytes[i + 1] == 0x7F || bytes[i + 1] == 0xFF)
            return 0;
        i += 2;
    }
    return 1;
}

/* The length of a record's text: up to its first zero byte. */
VXQ_FN int VxqTextLength(const InfoRecord *r)
{
    const int n = r->PayloadLength < VXL_PAYLOAD_SIZE ? r->PayloadLength : VXL_PAYLOAD_SIZE;
    int end = 0;
    while (end < n && r->Payload[end] != 0)
        ++end;
    return end;
}

/* A text record (a short message, a part of a notice): 1 when its text is
   GBK without control bytes. A part of a notice may end inside a character
   whose trail byte begins the next part: `split` 1 allows a lone lead byte
   at the end. */
VXQ_FN int VxqReadText(const InfoRecord *r, int split, int *length)
{
    int n = VxqTextLength(r);
    *length = n;
    if (split && n > 0 && r->Payload[n - 1] >= 0x81 && r->Payload[n - 1] <= 0xFE) {
        /* a lead byte at the end when the bytes before it are whole */
        int i = 0;
        while (i < n - 1)
            i += r->Payload[i] >= 0x81 ? 2 : 1;
        if (i == n - 1)
            return VxqIsGbkText(r->Payload, n - 1);
    }
    return VxqIsGbkText(r->Payload, n);
}

/* ---- arithmetic ------------------------------------------------------------- */

/* A change in hundredths of a percent of `base` (> 0), rounded half away
   from zero, exactly, in 32-bit integers: 1 and *out, or 0 when the result
   lies beyond +-2,000,000.00 % (or base is not positive). */
VXQ_FN int VxqPercentHundredths(vxl_i32 change, vxl_i32 base, vxl_i32 *out)
{
    vxl_u32 magnitude, b, whole, rest, digits;
    int i, k;
    if (base <= 0)
        return 0;
    b = (vxl_u32)base;
    magnitude = change < 0 ? 0u - (vxl_u32)change : (vxl_u32)change;
    whole = magnitude / b;
    rest = magnitude % b;
    if (whole > 20000u)
        return 0;
    /* Four decimal places of rest / b, one digit at a time: 10 * rest is
       summed in steps that stay below 2 * b <= 2^32. */
    digits = 0;
    for (i = 0; i < 4; ++i) {
        vxl_u32 acc = 0, digit = 0;
        for (k = 0; k < 10; ++k) {
            acc += rest;
            if (acc >= b) {
                acc -= b;
                ++digit;
            }
        }
        digits = digits * 10 + digit;
        rest = acc;
    }
    /* half away from zero: the remainder at least half of b */
    digits += rest >= b - rest ? 1u : 0u;
    whole = whole * 10000u + digits;
    *out = change < 0 ? -(vxl_i32)whole : (vxl_i32)whole;
    return 1;
}

/* 1 when value lies within a fifth of base (both positive, at most
   VXQ_PRICE_LIMIT): a plausibility bound for an index. */
VXQ_FN int VxqWithinFifth(vxl_u32 value, vxl_u32 base)
{
    const vxl_u32 fifth = base / 5u;
    return value >= base ? value - base <= fifth : base - value <= fifth;
}

/* ---- quotation rows --------------------------------------------------------- */

/* A quotation row, 30 bytes: code (6 ASCII digits), name (8 bytes GBK,
   padded with blanks or zeros), previous close, last, high, low (u32, 1/1000
   of the currency unit). A halted stock has last, high and low 0. */
typedef struct VxqQuotation {
    char code[7]; /* zero-terminated */
    char name[9]; /* GBK, zero-terminated, without the padding */
    vxl_i32 previousClose, last, high, low;
    int halted; /* 1: last, high, low are 0 */
} VxqQuotation;

VXQ_FN int VxqReadQuotation(const InfoRecord *r, VxqQuotation *q)
{
    const int market = VxqQuotationMarket(r);
    const vxl_u8 *p = r->Payload;
    vxl_u32 prices[4];
    int i, n;
    if (market == VXQ_NO_MARKET || !VxqPayload(r, VXQ_QUOTATION_BYTES) || !VxqReadCode(p, q->code) ||
        VxqCodeMarket(q->code) != market)
        return 0;
    n = 0;
    while (n < 8 && p[6 + n] != 0)
        ++n;
    for (i = n; i < 8; ++i)
        if (p[6 + i] != 0)
            return 0; /* bytes after the zero that ends the name */
    while (n > 0 && p[6 + n - 1] == ' ')
        --n;
    if (n == 0 || !VxqIsGbkText(p + 6, n))
        return 0;
    for (i = 0; i < 9; ++i)
        q->name[i] = (char)(i < n ? p[6 + i] : 0);
    for (i = 0; i < 4; ++i) {
        prices[i] = VxqU32(p + 14 + 4 * i);
        if (prices[i] > VXQ_PRICE_LIMIT)
            return 0;
    }
    if (prices[0] == 0)
        return 0;
    q->previousClose = (vxl_i32)prices[0];
    q->last = (vxl_i32)prices[1];
    q->high = (vxl_i32)prices[2];
    q->low = (vxl_i32)prices[3];
    q->halted = prices[1] == 0 && prices[2] == 0 && prices[3] == 0;
    if (q->halted)
        return 1;
    return prices[1] != 0 && prices[3] != 0 && q->low <= q->last && q->last <= q->high;
}

/* ---- indices and minute data ------------------------------------------------ */

/* An index, 16 bytes: value and previous close (1/100 point), volume (lots),
   turnover (10,000 yuan). */
typedef struct VxqIndex {
    vxl_i32 value, previousClose;
    vxl_u32 volume, turnover;
} VxqIndex;

VXQ_FN int VxqReadIndex(const InfoRecord *r, VxqIndex *x)
{
    vxl_u32 value, close;
    if (VxqIndexExchange(r) < 0 || !VxqPayload(r, VXQ_INDEX_BYTES))
        return 0;
    value = VxqU32(r->Payload);
    close = VxqU32(r->Payload + 4);
    if (value == 0 || close == 0 || value > VXQ_PRICE_LIMIT || close > VXQ_PRICE_LIMIT || !VxqWithinFifth(value, close))
        return 0;
    x->value = (vxl_i32)value;
    x->previousClose = (vxl_i32)close;
    x->volume = VxqU32(r->Payload + 8);
    x->turnover = VxqU32(r->Payload + 12);
    return 1;
}

/* The trading minute of a clock time, -1 outside trading hours. */
VXQ_FN int VxqTradingMinute(int hour, int minute)
{
    const int t = hour * 60 + minute;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return -1;
    if (t >= 9 * 60 + 30 && t < 11 * 60 + 30)
        return t - (9 * 60 + 30);
    if (t >= 13 * 60 && t < 15 * 60)
        return 120 + t - 13 * 60;
    return -1;
}

/* A minute record, 12 bytes: "HHMM", the index at that minute (1/100
   point), the volume in that minute (lots); Segment counts the trading
   minute and must agree. `previousClose`: the index's, 0 when unknown. */
typedef struct VxqMinute {
    int minute; /* 0..239 */
    vxl_i32 value;
    vxl_u32 volume;
} VxqMinute;

VXQ_FN int VxqReadMinute(const InfoRecord *r, vxl_i32 previousClose, VxqMinute *m)
{
    const vxl_u8 *p = r->Payload;
    vxl_u32 value;
    int i, minute;
    if (VxqMinuteExchange(r) < 0 || !VxqPayload(r, VXQ_MINUTE_BYTES))
        return 0;
    for (i = 0; i < 4; ++i)
        if (!VxqIsDigit(p[i]))
            return 0;
    minute = VxqTradingMinute((p[0] - '0') * 10 + (p[1] - '0'), (p[2] - '0') * 10 + (p[3] - '0'));
    if (minute < 0 || (r->Segment >= 0 && r->Segment != minute))
        return 0;
    value = VxqU32(p + 4);
    if (value == 0 || value > VXQ_PRICE_LIMIT)
        return 0;
    if (previousClose > 0 && !VxqWithinFifth(value, (vxl_u32)previousClose))
        return 0;
    m->minute = minute;
    m->value = (vxl_i32)value;
    m->volume = VxqU32(p + 8);
    return 1;
}

/* ---- a stock's day and book (class 3 sub-items of the indices) -------------- */

/* Shanghai's records carry Shanghai codes (A or B shares), Shenzhen's
   Shenzhen codes. */
VXQ_FN int VxqCodeOfExchange(const vxl_u8 *p, int exchange, char *code)
{
    int market;
    if (!VxqReadCode(p, code))
        return 0;
    market = VxqCodeMarket(code);
    return market != VXQ_NO_MARKET && VxqMarketExchange(market) == exchange;
}

/* A stock's day, 22 bytes: code, open (1/1000 unit; 0 before the open and
   for a halted stock), volume so far (lots), turnover so far (currency
   unit), shares outstanding (10,000 shares). */
typedef struct VxqDay {
    char code[7];
    vxl_i32 open;
    vxl_u32 volume, turnover, shares;
} VxqDay;

VXQ_FN int VxqReadDay(const InfoRecord *r, VxqDay *d)
{
    const int exchange = VxqDayExchange(r);
    vxl_u32 open;
    if (exchange < 0 || !VxqPayload(r, VXQ_DAY_BYTES) || !VxqCodeOfExchange(r->Payload, exchange, d->code))
        return 0;
    open = VxqU32(r->Payload + 6);
    if (open > VXQ_PRICE_LIMIT)
        return 0;
    d->open = (vxl_i32)open;
    d->volume = VxqU32(r->Payload + 10);
    d->turnover = VxqU32(r->Payload + 14);
    d->shares = VxqU32(r->Payload + 18);
    return 1;
}

/* Best bid and ask, 22 bytes: code, bid (1/1000 unit, 0 none), bid volume
   (lots), ask (0 none), ask volume. */
typedef struct VxqBook {
    char code[7];
    vxl_i32 bid, ask;
    vxl_u32 bidVolume, askVolume;
} VxqBook;

VXQ_FN int VxqReadBook(const InfoRecord *r, VxqBook *b)
{
    const int exchange = VxqBookExchange(r);
    vxl_u32 bid, ask;
    if (exchange < 0 || !VxqPayload(r, VXQ_BOOK_BYTES) || !VxqCodeOfExchange(r->Payload, exchange, b->code))
        return 0;
    bid = VxqU32(r->Payload + 6);
    ask = VxqU32(r->Payload + 14);
    if (bid > VXQ_PRICE_LIMIT || ask > VXQ_PRICE_LIMIT || (bid != 0 && ask != 0 && bid > ask))
        return 0;
    b->bid = (vxl_i32)bid;
    b->ask = (vxl_i32)ask;
    b->bidVolume = VxqU32(r->Payload + 10);
    b->askVolume = VxqU32(r->Payload + 18);
    return 1;
}

/* ---- the broadcast clock ---------------------------------------------------- */

/* 15 bytes, "YYYYMMDD HHMMSS": a real date (1980..2099, the month's days,
   29 February in leap years) and time. */
typedef struct VxqClock {
    int year, month, day, hour, minute, second;
} VxqClock;

VXQ_FN int VxqNumber(const vxl_u8 *p, int digits)
{
    int v = 0, i;
    for (i = 0; i < digits; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

VXQ_FN int VxqDaysInMonth(int year, int month)
{
    static const char days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))
        return 29;
    return days[month - 1];
}

VXQ_FN int VxqReadClock(const InfoRecord *r, VxqClock *t)
{
    const vxl_u8 *p = r->Payload;
    int i;
    if (!VxqIsClock(r) || !VxqPayload(r, VXQ_CLOCK_BYTES))
        return 0;
    for (i = 0; i < VXQ_CLOCK_BYTES; ++i)
        if (i == 8 ? p[i] != ' ' : !VxqIsDigit(p[i]))
            return 0;
    t->year = VxqNumber(p, 4);
    t->month = VxqNumber(p + 4, 2);
    t->day = VxqNumber(p + 6, 2);
    t->hour = VxqNumber(p + 9, 2);
    t->minute = VxqNumber(p + 11, 2);
    t->second = VxqNumber(p + 13, 2);
    if (t->year < 1980 || t->year > 2099 || t->month < 1 || t->month > 12)
        return 0;
    return t->day >= 1 && t->day <= VxqDaysInMonth(t->year, t->month) && t->hour < 24 && t->minute < 60 &&
           t->second < 60;
}

#endif
