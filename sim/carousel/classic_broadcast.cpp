#include "sim/carousel/classic_broadcast.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "sim/carousel/record_build.h"
#include "sim/carousel/texts.h"

namespace sim {

namespace {

using namespace carousel;

using carousel::Stock;

// Item numbers of the service (class in the comment).
constexpr uint32_t kShanghaiA = 2;        // class 1
constexpr uint32_t kShenzhenA = 3;        // class 1
constexpr uint32_t kShanghaiB = 0x12;     // class 2
constexpr uint32_t kShenzhenB = 0x13;     // class 2
constexpr uint32_t kShanghaiIndex = 0x21; // class 2, sub-item of (2, 1)
constexpr uint32_t kShanghaiMinute = 0x22;
constexpr uint32_t kShenzhenIndex = 0x31; // class 2, sub-item of (3, 1)
constexpr uint32_t kShenzhenMinute = 0x32;
constexpr uint32_t kLongNoticeItem = 6;   // class 2, short messages
constexpr uint32_t kTradingNotice = 0x1001;  // class 4
constexpr uint32_t kClock = 0x10001;         // class 5
constexpr uint32_t kServiceNotice = 0x10002; // class 5
constexpr uint32_t kLinkTest = 0xFF8;        // class 3

constexpr int kMessagesPerCycle = 4;
constexpr int kMinutesPerCycle = 10;
constexpr int kTradingMinutes = 240;

// A small integer hash: the same quotation for the same cycle and row.
uint32_t Mix(uint32_t a, uint32_t b)
{
    uint32_t x = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    x ^= x >> 15;
    x *= 0xC2B2AE3Du;
    return x ^ (x >> 13);
}

void PutText(std::vector<uint8_t>& out, const char* s)
{
    while (*s)
        out.push_back(uint8_t(*s++));
}

// The last price of a quotation row in a cycle: the previous close moved by
// a pseudo-random -1 % .. +1 % of it, in steps of 0.01 %, drawn afresh each
// cycle (so from one cycle to the next it moves by up to 2 % of the close).
uint32_t LastPrice(uint32_t item, int row, unsigned cycle, uint32_t previousClose)
{
    const uint32_t h = Mix(cycle, item * 64 + uint32_t(row));
    const int32_t move = int32_t(h % 201) - 100;
    return uint32_t(int64_t(previousClose) + int64_t(previousClose) * move / 10000);
}

// The day's high and low up to a cycle: the extremes of the last prices of
// cycles 0 to that one, so the high never falls and the low never rises.
// The running extremes of the rows are kept from the previous call, which
// is nearly always the cycle before; any other cycle starts again at 0.
struct DayRange {
    unsigned cycle = 0;
    uint32_t high = 0;
    uint32_t low = 0;
};

DayRange RangeUpTo(uint32_t item, int row, unsigned cycle, uint32_t previousClose)
{
    thread_local std::map<std::pair<uint32_t, int>, DayRange> known;
    DayRange& range = known[{item, row}];
    if (range.high == 0 || range.cycle > cycle) {
        const uint32_t first = LastPrice(item, row, 0, previousClose);
        range = DayRange{0, first, first};
    }
    while (range.cycle < cycle) {
        ++range.cycle;
        const uint32_t last = LastPrice(item, row, range.cycle, previousClose);
        range.high = std::max(range.high, last);
        range.low = std::min(range.low, last);
    }
    return range;
}

// Quotation row, 30 bytes: code (6 ASCII), name (8 GBK), previous close,
// last, high, low (1/1000 of the currency unit, 32 bits little-endian).
RecordSpec QuoteRow(uint8_t infoClass, uint32_t item, unsigned cycle, int row, const Stock& s)
{
    const uint32_t last = LastPrice(item, row, cycle, s.price);
    const DayRange range = RangeUpTo(item, row, cycle, s.price);
    std::vector<uint8_t> p;
    PutText(p, s.code);
    PutText(p, s.name);
    PutU32(p, s.price);
    PutU32(p, last);
    PutU32(p, range.high);
    PutU32(p, range.low);
    RecordSpec r = Record(infoClass, item, std::move(p));
    r.aux = uint8_t(cycle);
    r.segment = uint8_t(row);
    return r;
}

void QuoteTable(std::vector<RecordSpec>& out, uint8_t infoClass, uint32_t item, unsigned cycle,
                const std::vector<Stock>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
        out.push_back(QuoteRow(infoClass, item, cycle, int(i), rows[i]));
}

// Index record, 16 bytes: index and previous close (1/100 point), volume
// (lots), turnover (10,000 yuan).
RecordSpec IndexRecord(uint32_t item, unsigned cycle, uint32_t base)
{
    const uint32_t h = Mix(cycle, item);
    std::vector<uint8_t> p;
    PutU32(p, base - 1500 + h % 3000);
    PutU32(p, base);
    PutU32(p, 8000000 + cycle * 9000 + h % 5000);
    PutU32(p, 950000 + cycle * 1100 + h % 700);
    return Record(2, item, std::move(p));
}

// Minute data, 12 bytes: the minute as "HHMM", index (1/100 point), volume
// in that minute (lots). Segment = trading minutes since the open, 0..239:
// 0 is 09:30, 119 is 11:29, 120 is 13:00 (after the midday break).
RecordSpec MinuteRecord(uint32_t item, int minute, uint32_t base)
{
    const int clock = minute < 120 ? 9 * 60 + 30 + minute : 13 * 60 + (minute - 120);
    char hhmm[8];
    std::snprintf(hhmm, sizeof hhmm, "%02d%02d", clock / 60 % 100, clock % 60);
    const uint32_t h = Mix(uint32_t(minute), item);
    std::vector<uint8_t> p;
    PutText(p, hhmm);
    PutU32(p, base - 1000 + h % 2000);
    PutU32(p, 20000 + h % 30000);
    RecordSpec r = Record(2, item, std::move(p));
    r.segment = uint8_t(minute);
    return r;
}

} // namespace

const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& ClassicShortMessages()
{
    static const auto messages = [] {
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> m;
        for (const auto& msg : carousel::ClassicMessages())
            m.emplace_back(msg.item, std::vector<uint8_t>(msg.text.begin(), msg.text.end()));
        return m;
    }();
    return messages;
}

std::vector<RecordSpec> ClassicCarousel(unsigned cycle)
{
    std::vector<RecordSpec> out;
    QuoteTable(out, 1, kShanghaiA, cycle, carousel::ClassicShanghaiA());
    out.push_back(IndexRecord(kShanghaiIndex, cycle, 321456));
    QuoteTable(out, 1, kShenzhenA, cycle, carousel::ClassicShenzhenA());
    out.push_back(IndexRecord(kShenzhenIndex, cycle, 1098765));
    QuoteTable(out, 2, kShanghaiB, cycle, carousel::ClassicShanghaiB());
    QuoteTable(out, 2, kShenzhenB, cycle, carousel::ClassicShenzhenB());

    // Short messages: a few per cycle, in turn; segment = the message's
    // number within its item.
    const auto& messages = carousel::ClassicMessages();
    for (int k = 0; k < kMessagesPerCycle; ++k) {
        const size_t index = (size_t(cycle) * kMessagesPerCycle + size_t(k)) % messages.size();
        int within = 0;
        for (size_t j = 0; j < index; ++j)
            within += messages[j].item == messages[index].item;
        RecordSpec r = Record(2, messages[index].item,
                              std::vector<uint8_t>(messages[index].text.begin(), messages[index].text.end()));
        r.segment = uint8_t(within);
        out.push_back(r);
    }
    if (cycle % 4 == 3)
        SegmentedText(out, 2, kLongNoticeItem, carousel::ClassicLongNotice(), false);

    for (int k = 0; k < kMinutesPerCycle; ++k) {
        const int minute = int((cycle * kMinutesPerCycle + unsigned(k)) % kTradingMinutes);
        out.push_back(MinuteRecord(kShanghaiMinute, minute, 321456));
        out.push_back(MinuteRecord(kShenzhenMinute, minute, 1098765));
    }

    // The broadcast clock: date and time as ASCII, one per cycle.
    {
        const unsigned seconds = 9 * 3600 + 30 * 60 + cycle; // one cycle is about a second
        char clock[24];
        std::snprintf(clock, sizeof clock, "20261218 %02u%02u%02u", seconds / 3600 % 100, seconds / 60 % 60,
                      seconds % 60);
        std::vector<uint8_t> p;
        PutText(p, clock);
        out.push_back(Record(5, kClock, std::move(p)));
    }
    if (cycle % 2 == 0)
        SegmentedText(out, 4, kTradingNotice, carousel::ClassicTradingNotice(), true);
    else
        SegmentedText(out, 5, kServiceNotice, carousel::ClassicServiceNotice(), true);

    RecordSpec link;
    link.infoClass = 3;
    link.number = kLinkTest;
    link.payload.assign(33, 0x55);
    out.push_back(link);
    return out;
}

ClassicBroadcast::ClassicBroadcast(uint32_t seed, double bitErrorRate, int repeats)
    : line_(TransmitterOptions{repeats, bitErrorRate, seed, {}})
{
}

Packet ClassicBroadcast::Next()
{
    if (line_.Empty()) {
        if (nextRecord_ == records_.size()) {
            if (!records_.empty())
                ++cycle_;
            records_ = ClassicCarousel(cycle_);
            nextRecord_ = 0;
        }
        line_.Send(records_[nextRecord_++]);
    }
    return line_.NextPacket();
}

PacketSource ClassicBroadcastSource()
{
    auto line = std::make_shared<ClassicBroadcast>(1, 0.0, kDefaultRepeats);
    return [line] { return line->Next(); };
}

} // namespace sim
