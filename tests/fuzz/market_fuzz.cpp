// libFuzzer target: the quote terminal's record path (examples/terminal/,
// what RcvBoard does with every delivered record), on a run of records
// made from the input: any of the layouts' items and their neighbours,
// segment, segmented bit, payload. UBSan and ASan watch the arithmetic and
// the copies; after each record the market's invariants are checked.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "terminal/market.h"

#include "fuzz_checks.h"

namespace {

using terminal::g_market;

bool Terminated(const char* text, int capacity) { return std::memchr(text, 0, size_t(capacity)) != nullptr; }

void OnQuotation(int stock, bool) { Check(stock >= 0 && stock < g_market.stockCount); }
void OnDay(int stock, bool) { Check(stock >= 0 && stock < g_market.stockCount); }
void OnIndex(int m, bool, bool) { Check(m == 0 || m == 1); }
void OnMinute(int m) { Check((m == 0 || m == 1) && g_market.indices[m].known); }
constexpr terminal::MarketEvents kEvents = {nullptr, OnQuotation, OnDay,   OnIndex, OnMinute,
                                            nullptr, nullptr,     nullptr, nullptr};

void CheckMarket()
{
    Check(g_market.stockCount >= 0 && g_market.stockCount <= terminal::kStockCapacity);
    for (int i = 0; i < g_market.stockCount; ++i) {
        const terminal::Stock& s = g_market.stocks[i];
        Check(Digits(s.code) && VxqCodeMarket(s.code) == s.market);
        Check(Terminated(s.name, sizeof s.name) && Terminated(s.pendingName, sizeof s.pendingName));
        Check(s.halted ? (s.last == 0 && s.high == 0 && s.low == 0) : (0 < s.low && s.low <= s.last && s.last <= s.high));
        if (i > 0) { // market and code order, each once
            const terminal::Stock& p = g_market.stocks[i - 1];
            Check(p.market < s.market || (p.market == s.market && terminal::CompareBytes(p.code, s.code) < 0));
        }
        Check(terminal::FindStock(s.market, s.code) == i);
    }
    for (const terminal::IndexBoard& x : g_market.indices) {
        int points = 0;
        for (int k = 0; k < VXQ_TRADING_MINUTES; ++k)
            points += x.point[k] != 0;
        Check(x.points == points);
        Check(!x.known || (x.value.value > 0 && x.value.previousClose > 0));
    }
    for (const terminal::Message& m : g_market.messages) {
        Check(Terminated(m.text, sizeof m.text));
        Check(m.pendingLength >= -1 && m.pendingLength <= terminal::kNoticeBytes);
    }
    for (const terminal::Notice& n : g_market.notices)
        Check(n.length >= 0 && n.length <= terminal::kNoticeBytes && n.nextPart >= -1 && n.nextPart <= 256);
    Check(g_market.counters.undecodable >= 0 && g_market.counters.held >= 0 && g_market.counters.noRoom >= 0);
    const int minute = terminal::ClockMinute();
    Check(minute >= -1 && minute < VXQ_TRADING_MINUTES);
}

// Records that the readers take (the worked records of docs/broadcast.md),
// for inputs to start from: from nothing, a run of records seldom makes a
// quotation row whose code, name and prices all pass.
struct Template {
    vxl_u32 number;
    vxl_u8 infoClass;
    int segment;
    const char* payload;
    int length;
};
#define PAYLOAD(text) text, int(sizeof text - 1)
const Template kTemplates[] = {
    {2, 1, 11, PAYLOAD("600217\xB4\xE4\xCD\xA1\xD2\xA9\xD2\xB5\x68\x5B\x00\x00\x41\x5B\x00\x00\x41\x5C\x00\x00\x9F\x5A\x00\x00")},
    {2, 1, 1, PAYLOAD("600015\xE4\xF4\xDC\xA4\xD6\xC3\xD2\xB5\xA2\x2B\x00\x00\x56\x2C\x00\x00\x56\x2C\x00\x00\x20\x2B\x00\x00")},
    {529, 3, 1, PAYLOAD("600015\x20\x2B\x00\x00\x01\x04\x00\x00\x8F\x6E\x11\x00\x91\x27\x00\x00")},
    {530, 3, 1, PAYLOAD("600015\x4C\x2C\x00\x00\x22\x00\x00\x00\x56\x2C\x00\x00\x1E\x00\x00\x00")},
    {33, 2, -1, PAYLOAD("\xB0\xE7\x04\x00\x00\xE2\x04\x00\x01\x00\x00\x00\x02\x00\x00\x00")},
    {34, 2, 30, PAYLOAD("1000\xB0\xE7\x04\x00\x05\x00\x00\x00")},
    {0x10001, 5, -1, PAYLOAD("20261218 093012")},
    {0x10001, 5, -1, PAYLOAD("20261219 100000")},
    {5, 2, 0, PAYLOAD("ABC")},
    {0x1001, 4, 0, PAYLOAD("ABC")},
};
#undef PAYLOAD

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    terminal::ResetMarket();
    static const struct {
        vxl_u32 number;
        vxl_u8 infoClass;
    } kItems[] = {{2, 1}, {3, 1}, {18, 2}, {19, 2}, {33, 2}, {49, 2}, {34, 2}, {50, 2}, {529, 3}, {785, 3},
                  {530, 3}, {786, 3}, {0x10001, 5}, {0x1001, 4}, {4, 2}, {0x10002, 5}, {5, 2}, {8, 2}};
    // Each record: item, segment (0xFF: none), segmented bit and the ticks
    // since the last record, payload length, then the payload. An item byte
    // with its top bit set picks a template instead, and the length byte
    // says how many of the next byte pairs (place, value) change its bytes.
    vxl_u32 now = 0;
    size_t at = 0;
    while (size - at >= 4) {
        InfoRecord r;
        std::memset(&r, 0, sizeof r);
        if (data[at] & 0x80) {
            const Template& t = kTemplates[(data[at] & 0x7F) % (sizeof kTemplates / sizeof kTemplates[0])];
            r.Number = t.number;
            r.Class = t.infoClass;
            r.Segment = data[at + 1] == 0xFF ? t.segment : t.segment + (data[at + 1] & 1);
            r.Segmented = data[at + 2] & 1;
            now += vxl_u32(data[at + 2] >> 1) * 1000u;
            r.Flags = VXL_FLAG_SEGMENT | VXL_FLAG_LENGTH;
            std::memcpy(r.Payload, t.payload, size_t(t.length));
            r.PayloadLength = vxl_u8(t.length);
            r.ExplicitLength = t.length;
            int edits = data[at + 3] % 4;
            at += 4;
            for (; edits > 0 && size - at >= 2; --edits, at += 2)
                r.Payload[data[at] % t.length] = data[at + 1];
            terminal::TakeRecord(r, now, kEvents);
            CheckMarket();
            continue;
        }
        const auto& item = kItems[data[at] % (sizeof kItems / sizeof kItems[0])];
        r.Number = item.number;
        r.Class = item.infoClass;
        r.Segment = data[at + 1] == 0xFF ? -1 : data[at + 1];
        r.Segmented = data[at + 2] & 1;
        now += vxl_u32(data[at + 2] >> 1) * 1000u;
        r.Flags = VXL_FLAG_SEGMENT | VXL_FLAG_LENGTH;
        size_t n = data[at + 3] % (VXL_PAYLOAD_SIZE + 1);
        at += 4;
        if (n > size - at)
            n = size - at;
        std::memcpy(r.Payload, data + at, n);
        at += n;
        r.PayloadLength = vxl_u8(n);
        r.ExplicitLength = int(n);
        terminal::TakeRecord(r, now, kEvents);
        CheckMarket();
    }
    return 0;
}
