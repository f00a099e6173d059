// The quote terminal's market: records to stocks, indices, messages and
// the clock (market.h).
#include "market.h"

#include <string.h>

namespace terminal {

constinit Market g_market = {};

namespace {

constexpr MarketEvents kNoEvents = {};
const MarketEvents* g_events = &kNoEvents;
vxl_u32 g_now = 0; // the tick count of the record being taken

// True when `shown` is the `length` bytes of `text` and ends there. By
// hand, as a loop the compiler does not turn into a call of strlen (the
// shipped terminal links no C library beyond memcpy and friends).
bool SameText(const char* shown, const char* text, int length)
{
    for (int i = 0; i < length; ++i)
        if (shown[i] != text[i] || shown[i] == 0)
            return false;
    return shown[length] == 0;
}

// Compares (market, code) with a stock's.
int Compare(int market, const char* code, const Stock& s)
{
    if (market != s.market)
        return market < s.market ? -1 : 1;
    return CompareBytes(code, s.code);
}

// The stock's index, or -(insertion place) - 1.
int Locate(int market, const char* code)
{
    int lo = 0, hi = g_market.stockCount;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int c = Compare(market, code, g_market.stocks[mid]);
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return -lo - 1;
}

// A new stock's row, in its market and code place; -1 when there is no room.
int AddStock(int market, const VxqQuotation& q)
{
    const int at = -Locate(market, q.code) - 1;
    if (g_market.stockCount == kStockCapacity) {
        ++g_market.counters.noRoom;
        return -1;
    }
    memmove(&g_market.stocks[at + 1], &g_market.stocks[at], (g_market.stockCount - at) * sizeof g_market.stocks[0]);
    ++g_market.stockCount;
    Stock& s = g_market.stocks[at];
    memset(&s, 0, sizeof s);
    s.market = static_cast<vxl_u8>(market);
    memcpy(s.code, q.code, sizeof s.code);
    memcpy(s.name, q.name, sizeof s.name);
    if (g_events->stocksRenumbered)
        g_events->stocksRenumbered();
    return at;
}

// A code seen for the first time: true when it came before with the same
// name (confirmed), else it is kept as seen once.
bool ConfirmNewCode(int market, const VxqQuotation& q)
{
    NewCode* free = nullptr;
    NewCode* oldest = &g_market.newCodes[0];
    const vxl_u32 now = g_now;
    for (NewCode& n : g_market.newCodes) {
        if (n.inUse && n.market == market && Same(n.code, q.code)) {
            if (Same(n.name, q.name)) {
                n.inUse = false;
                return true;
            }
            memcpy(n.name, q.name, sizeof n.name); // a different name: the newer waits
            n.q = q;
            n.seenAt = now;
            return false;
        }
        if (!n.inUse && !free)
            free = &n;
        if (n.inUse && now - n.seenAt > now - oldest->seenAt)
            oldest = &n;
    }
    NewCode* n = free ? free : oldest;
    n->inUse = true;
    n->market = static_cast<vxl_u8>(market);
    memcpy(n->code, q.code, sizeof n->code);
    memcpy(n->name, q.name, sizeof n->name);
    n->q = q;
    n->seenAt = now;
    return false;
}

void SetQuotation(Stock& s, const VxqQuotation& q);

// A day or book record of a code seen once: it confirms the code; the row
// is made from its quotation as first seen. The row's index, -1 none.
int AdoptNewCode(int market, const char* code)
{
    for (NewCode& n : g_market.newCodes) {
        if (!n.inUse || n.market != market || !Same(n.code, code))
            continue;
        n.inUse = false;
        const int i = AddStock(market, n.q);
        if (i >= 0)
            SetQuotation(g_market.stocks[i], n.q);
        return i;
    }
    return -1;
}

void TakeQuotation(const InfoRecord& r, int market)
{
    VxqQuotation q;
    memset(&q, 0, sizeof q);
    if (!VxqReadQuotation(&r, &q)) {
        ++g_market.counters.undecodable;
        return;
    }
    int i = FindStock(market, q.code);
    if (i < 0) {
        if (!ConfirmNewCode(market, q)) {
            ++g_market.counters.held;
            return;
        }
        i = AddStock(market, q);
        if (i < 0)
            return;
    }
    Stock& s = g_market.stocks[i];
    if (!Same(s.name, q.name)) {
        // Another name for the code: shown when a second record agrees.
        if (!s.pending || !Same(s.pendingName, q.name)) {
            s.pending = true;
            memcpy(s.pendingName, q.name, sizeof s.pendingName);
            ++g_market.counters.held;
            return;
        }
        memcpy(s.name, q.name, sizeof s.name);
    }
    s.pending = false;
    const bool moved = s.previousClose != q.previousClose || s.last != q.last || s.high != q.high ||
                       s.low != q.low || s.halted != (q.halted != 0);
    SetQuotation(s, q);
    if (g_events->quotation)
        g_events->quotation(i, moved);
}

void SetQuotation(Stock& s, const VxqQuotation& q)
{
    s.previousClose = q.previousClose;
    s.last = q.last;
    s.high = q.high;
    s.low = q.low;
    s.halted = q.halted != 0;
    const int minute = ClockMinute();
    if (minute >= 0 && !s.halted) {
        s.minutePrice[minute] = s.last;
        s.minuteVolume[minute] = s.volume;
    }
}

// A day or book record: for a stock that has a row, or whose code was seen
// once in a quotation row (which this record confirms); else it is held.
Stock* ExchangeStock(const char* code)
{
    const int market = VxqCodeMarket(code);
    if (market == VXQ_NO_MARKET)
        return nullptr;
    int i = FindStock(market, code);
    if (i < 0)
        i = AdoptNewCode(market, code);
    return i >= 0 ? &g_market.stocks[i] : nullptr;
}

void TakeDay(const InfoRecord& r)
{
    VxqDay d;
    if (!VxqReadDay(&r, &d)) {
        ++g_market.counters.undecodable;
        return;
    }
    Stock* s = ExchangeStock(d.code);
    if (!s) {
        ++g_market.counters.held;
        return;
    }
    const bool moved = !s->hasDay || s->volume != d.volume || s->open != d.open;
    s->hasDay = true;
    s->open = d.open;
    s->volume = d.volume;
    s->turnover = d.turnover;
    s->shares = d.shares;
    const int minute = ClockMinute();
    if (minute >= 0 && !s->halted && s->minutePrice[minute] > 0)
        s->minuteVolume[minute] = s->volume;
    if (g_events->day)
        g_events->day(static_cast<int>(s - g_market.stocks), moved);
}

void TakeBook(const InfoRecord& r)
{
    VxqBook b;
    if (!VxqReadBook(&r, &b)) {
        ++g_market.counters.undecodable;
        return;
    }
    Stock* s = ExchangeStock(b.code);
    if (!s) {
        ++g_market.counters.held;
        return;
    }
    s->hasBook = true;
    s->bid = b.bid;
    s->ask = b.ask;
    s->bidVolume = b.bidVolume;
    s->askVolume = b.askVolume;
}

void TakeIndex(const InfoRecord& r, int m)
{
    VxqIndex v;
    if (!VxqReadIndex(&r, &v)) {
        ++g_market.counters.undecodable;
        return;
    }
    IndexBoard& x = g_market.indices[m];
    if (x.known && x.value.previousClose != v.previousClose) {
        // Another previous close: a new day once a second record agrees;
        // the minutes of the old one start again.
        if (x.pendingClose != v.previousClose) {
            x.pendingClose = v.previousClose;
            ++g_market.counters.held;
            return;
        }
        for (int i = 0; i < VXQ_TRADING_MINUTES; ++i)
            x.point[i] = 0;
        x.points = 0;
    }
    x.pendingClose = 0;
    const bool closeMoved = !x.known || x.value.previousClose != v.previousClose;
    const bool moved = closeMoved || x.value.value != v.value;
    x.known = true;
    x.value = v;
    if (g_events->index)
        g_events->index(m, moved, closeMoved);
}

void TakeMinute(const InfoRecord& r, int m)
{
    IndexBoard& x = g_market.indices[m];
    if (!x.known) {
        // Checked against the index's previous close, which has not come yet.
        ++g_market.counters.held;
        return;
    }
    VxqMinute p;
    if (!VxqReadMinute(&r, x.value.previousClose, &p)) {
        ++g_market.counters.undecodable;
        return;
    }
    ++x.minuteRecords;
    if (x.point[p.minute] == p.value && x.volume[p.minute] == p.volume)
        return;
    if (x.point[p.minute] == 0)
        ++x.points;
    x.point[p.minute] = p.value;
    x.volume[p.minute] = p.volume;
    if (g_events->minute)
        g_events->minute(m);
}

void TakeClock(const InfoRecord& r)
{
    VxqClock t;
    if (!VxqReadClock(&r, &t)) {
        ++g_market.counters.undecodable;
        return;
    }
    const bool newDay = g_market.clockKnown && (t.year != g_market.clock.year || t.month != g_market.clock.month ||
                                             t.day != g_market.clock.day);
    if (newDay && g_events->dayEnding)
        g_events->dayEnding(); // the day that ended, complete
    g_market.clockKnown = true;
    g_market.clock = t;
    if (newDay) {
        StartNewDay();
        if (g_events->newDay)
            g_events->newDay();
    }
    if (g_events->clock)
        g_events->clock();
}

// --- messages ----------------------------------------------------------------------------------

// The line's time: "hh:mm:ss" by the broadcast clock, "--:--:--" before it.
void AddTime(char* out)
{
    if (!g_market.clockKnown) {
        memcpy(out, "--:--:--", 8);
        return;
    }
    const int parts[3] = {g_market.clock.hour, g_market.clock.minute, g_market.clock.second};
    for (int k = 0; k < 3; ++k) {
        out[3 * k] = static_cast<char>('0' + parts[k] / 10 % 10);
        out[3 * k + 1] = static_cast<char>('0' + parts[k] % 10);
        if (k < 2)
            out[3 * k + 2] = ':';
    }
}

// A text of a message slot: the slot's newest text on top. A text other
// than the slot's shows when it has come twice in a row (a damaged header
// can make any item's payload look like a message).
void ListMessage(vxl_u32 number, vxl_u8 infoClass, int segment, const char* text, int length)
{
    Message* slot = nullptr;
    Message* free = nullptr;
    Message* oldest = nullptr;
    for (Message& m : g_market.messages) {
        if (m.inUse && m.number == number && m.infoClass == infoClass && m.segment == segment) {
            slot = &m;
            break;
        }
        if (!m.inUse && !free)
            free = &m;
        if (m.inUse && (!oldest || m.order < oldest->order))
            oldest = &m;
    }
    if (length > kNoticeBytes)
        length = kNoticeBytes;
    if (slot) {
        // The same text as shown: nothing changes.
        const char* shown = slot->text + kMessageTextAt; // after the time and "  短讯 "
        if (slot->text[0] && SameText(shown, text, length)) {
            slot->pendingLength = -1;
            return;
        }
    } else {
        slot = free ? free : oldest;
        memset(slot, 0, sizeof *slot - sizeof slot->pending);
        slot->inUse = true;
        slot->number = number;
        slot->infoClass = infoClass;
        slot->segment = segment;
        slot->pendingLength = -1;
    }
    if (slot->pendingLength != length || memcmp(slot->pending, text, length) != 0) {
        memcpy(slot->pending, text, length);
        slot->pendingLength = length;
        ++g_market.counters.held;
        return;
    }
    slot->pendingLength = -1;
    // The list's line: the time, the kind, the text (kMessageBytes holds
    // the longest).
    AddTime(slot->text);
    memcpy(slot->text + 8, infoClass == 2 ? "  短讯 " : "  公告 ", kMessageTextAt - 8);
    memcpy(slot->text + kMessageTextAt, text, length);
    slot->text[kMessageTextAt + length] = 0;
    slot->order = ++g_market.messageOrder;
    if (g_events->messages)
        g_events->messages();
}

Notice* FindNotice(const InfoRecord& r, bool start)
{
    Notice* free = nullptr;
    for (Notice& n : g_market.notices) {
        if (n.inUse && n.number == r.Number && n.infoClass == r.Class)
            return &n;
        if (!n.inUse && !free)
            free = &n;
    }
    if (!start)
        return nullptr;
    if (!free)
        free = &g_market.notices[0]; // more notice items at once than entries: the first gives way
    free->inUse = true;
    free->number = r.Number;
    free->infoClass = r.Class;
    free->nextPart = -1;
    free->length = 0;
    return free;
}

// A part of a notice (classes 4 and 5): Segment numbers the parts from 0,
// every part but the last has Segmented 1; a part out of turn drops the
// notice until the next part 0. Up to 256 parts of 36 bytes.
void TakeNoticePart(const InfoRecord& r)
{
    int length = 0;
    if (r.Segment < 0 || !(r.Flags & VXL_FLAG_LENGTH) || !VxqReadText(&r, r.Segmented != 0, &length)) {
        ++g_market.counters.undecodable;
        return;
    }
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
        n->inUse = false;
        return;
    }
    memcpy(n->text + n->length, r.Payload, length);
    n->length += length;
    ++n->nextPart;
    if (last) {
        if (VxqIsGbkText(reinterpret_cast<const vxl_u8*>(n->text), n->length))
            ListMessage(r.Number, r.Class, -1, n->text, n->length);
        else
            ++g_market.counters.undecodable;
        n->inUse = false;
    }
}

void TakeOne(const InfoRecord& r)
{
    int m = VxqQuotationMarket(&r);
    if (m != VXQ_NO_MARKET) {
        TakeQuotation(r, m);
    } else if ((m = VxqIndexExchange(&r)) >= 0) {
        TakeIndex(r, m);
    } else if ((m = VxqMinuteExchange(&r)) >= 0) {
        TakeMinute(r, m);
    } else if (VxqDayExchange(&r) >= 0) {
        TakeDay(r);
    } else if (VxqBookExchange(&r) >= 0) {
        TakeBook(r);
    } else if (VxqIsClock(&r)) {
        TakeClock(r);
    } else if (r.Class == 4 || r.Class == 5) {
        TakeNoticePart(r);
    } else if (r.Class == 2 && r.Number <= 7) {
        int length = 0;
        if (!VxqReadText(&r, 0, &length))
            ++g_market.counters.undecodable;
        else
            ListMessage(r.Number, r.Class, r.Segment, reinterpret_cast<const char*>(r.Payload), length);
    }
    // Anything else is an item this terminal does not show.
}

} // namespace

int CompareBytes(const char* a, const char* b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return static_cast<int>(static_cast<vxl_u8>(*a)) - static_cast<int>(static_cast<vxl_u8>(*b));
}

int FindStock(int market, const char* code)
{
    const int at = Locate(market, code);
    return at >= 0 ? at : -1;
}

int ClockMinute()
{
    return g_market.clockKnown ? VxqTradingMinute(g_market.clock.hour, g_market.clock.minute) : -1;
}

void StartNewDay()
{
    for (int i = 0; i < g_market.stockCount; ++i) {
        Stock& s = g_market.stocks[i];
        memset(s.minutePrice, 0, sizeof s.minutePrice);
        memset(s.minuteVolume, 0, sizeof s.minuteVolume);
        s.hasDay = false;
        s.hasBook = false;
    }
    for (IndexBoard& x : g_market.indices) {
        memset(x.point, 0, sizeof x.point);
        memset(x.volume, 0, sizeof x.volume);
        x.points = 0;
    }
}

void ResetMarket() { memset(&g_market, 0, sizeof g_market); }

void TakeRecord(const InfoRecord& r, vxl_u32 now, const MarketEvents& events)
{
    g_events = &events;
    g_now = now;
    TakeOne(r);
    g_events = &kNoEvents;
}

} // namespace terminal
