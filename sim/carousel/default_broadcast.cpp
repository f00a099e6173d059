#include "sim/carousel/default_broadcast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/carousel/classic_broadcast.h"
#include "sim/carousel/record_build.h"
#include "sim/carousel/texts.h"

namespace sim {

namespace {

using market::Stocks;
using namespace carousel;

constexpr int kStockTurns = 3, kTurns = 7; // of every seven turns three carry a stock (three records)
constexpr int kOtherPattern = 8;        // index, minute, minute, text, index, minute, minute, text
constexpr int kMessagesPerTextPass = 4;

// Every stock, row 0 of each table in turn, then row 1, ...: so that all
// four markets come at once when every stock is news.
const std::vector<int>& InterleavedOrder()
{
    static const std::vector<int> order = [] {
        std::vector<int> o;
        for (int row = 0; int(o.size()) < int(Stocks().size()); ++row)
            for (int t = 0; t < market::kTables; ++t)
                if (market::TableStart(t) + row < market::TableStart(t + 1))
                    o.push_back(market::TableStart(t) + row);
        return o;
    }();
    return order;
}

uint8_t ClassOfTable(int table) { return table <= market::kShenzhenA ? 1 : 2; }

uint32_t ItemOfTable(int table)
{
    static const uint32_t items[] = {item::kShanghaiA, item::kShenzhenA, item::kShanghaiB, item::kShenzhenB};
    return items[table];
}

} // namespace

DefaultBroadcast::DefaultBroadcast(const MarketOptions& market, double packetsPerSecond, uint32_t seed,
                                   double bitErrorRate, int repeats)
    : options_(market), rate_(packetsPerSecond > 0 ? packetsPerSecond : kDefaultPacketsPerSecond),
      repeats_(std::max(1, repeats)), line_(TransmitterOptions{repeats_, bitErrorRate, seed, {}})
{
    options_.pace = std::clamp(options_.pace, 1e-3, kMaxPace);
    options_.startS = std::clamp(options_.startS, 0, 86399);
    const size_t n = Stocks().size();
    changed_.assign(n, 0);
    changedAtS_.assign(n, 0.0);
    inRound_.assign(n, 0);
    day_ = std::make_unique<market::TradingDay>(options_.marketSeed, options_.date);
    // Everything is news to a receiver that starts with the broadcast.
    for (int i : InterleavedOrder()) {
        changed_[size_t(i)] = 1;
        changedOrder_.push_back(i);
    }
    Advance();
}

double DefaultBroadcast::RealTime() const { return double(line_.PacketsSent()) / rate_; }

void DefaultBroadcast::Advance()
{
    const double real = RealTime();
    const double broadcast = double(options_.startS) + options_.pace * real;
    while (broadcast >= dayStartS_ + 86400.0) {
        // Midnight: the next trading day, today's closes its previous closes.
        day_ = std::make_unique<market::TradingDay>(*day_, market::NextTradingDay(day_->Date()));
        dayStartS_ += 86400.0;
        ++dayIndex_;
        minutesSent_ = 0;
        repeatMinute_ = 0;
        for (int i : InterleavedOrder())
            if (!changed_[size_t(i)]) {
                changed_[size_t(i)] = 1;
                changedAtS_[size_t(i)] = std::max(0.0, (dayStartS_ - double(options_.startS)) / options_.pace);
                changedOrder_.push_back(i);
            }
    }
    second_ = int(std::floor(broadcast - dayStartS_));
    changes_.clear();
    day_->AdvanceTo(second_, &changes_);
    // Changes of the same second by row number, the four tables in turn
    // (at the open every stock changes at once).
    std::stable_sort(changes_.begin(), changes_.end(), [](const market::Change& a, const market::Change& b) {
        const market::Listing& x = Stocks()[size_t(a.stock)];
        const market::Listing& y = Stocks()[size_t(b.stock)];
        return a.second != b.second ? a.second < b.second : x.row != y.row ? x.row < y.row : x.table < y.table;
    });
    for (const market::Change& c : changes_) {
        if (changed_[size_t(c.stock)])
            continue;
        changed_[size_t(c.stock)] = 1;
        changedAtS_[size_t(c.stock)] =
            std::max(0.0, (dayStartS_ + double(c.second) - double(options_.startS)) / options_.pace);
        changedOrder_.push_back(c.stock);
    }
}

bool DefaultBroadcast::ClockDue() const
{
    if (!clockSent_)
        return true;
    const int64_t now = int64_t(dayStartS_) + second_;
    if (now == lastClockSecond_)
        return false;
    return now / 60 != lastClockSecond_ / 60 || RealTime() - lastClockRealS_ >= 1.0 - 1e-9;
}

RecordSpec DefaultBroadcast::Clock()
{
    clockSent_ = true;
    lastClockRealS_ = RealTime();
    lastClockSecond_ = int64_t(dayStartS_) + second_;
    const uint32_t date = day_->Date();
    char text[24];
    std::snprintf(text, sizeof text, "%08u %02d%02d%02d", date, second_ / 3600 % 24, second_ / 60 % 60,
                  second_ % 60);
    std::vector<uint8_t> p;
    PutBytes(p, text, 15);
    return Record(5, item::kClock, std::move(p));
}

carousel::Phase DefaultBroadcast::PhaseNow() const
{
    using carousel::Phase;
    if (second_ < market::kCallStart)
        return Phase::PreOpen;
    if (second_ < market::kMorning)
        return Phase::Call;
    if (second_ < market::kLunch)
        return Phase::Morning;
    if (second_ < market::kAfternoon)
        return Phase::Lunch;
    if (second_ < market::kClose)
        return Phase::Afternoon;
    return Phase::Closed;
}

RecordSpec DefaultBroadcast::Row(int stock) const
{
    const market::Listing& l = Stocks()[size_t(stock)];
    const market::StockState& s = day_->Stock(stock);
    std::vector<uint8_t> p;
    PutBytes(p, l.code, 6);
    PutBytes(p, l.name, 8);
    PutU32(p, s.previousClose);
    if (s.halted) {
        PutU32(p, 0);
        PutU32(p, 0);
        PutU32(p, 0);
    } else if (s.last == 0) {
        // Before the open the row shows the previous close.
        PutU32(p, s.previousClose);
        PutU32(p, s.previousClose);
        PutU32(p, s.previousClose);
    } else {
        PutU32(p, s.last);
        PutU32(p, s.high);
        PutU32(p, s.low);
    }
    RecordSpec r = Record(ClassOfTable(l.table), ItemOfTable(l.table), std::move(p));
    r.aux = roundCount_;
    r.segment = uint8_t(l.row);
    return r;
}

RecordSpec DefaultBroadcast::DayRecord(int stock) const
{
    const market::Listing& l = Stocks()[size_t(stock)];
    const market::StockState& s = day_->Stock(stock);
    std::vector<uint8_t> p;
    PutBytes(p, l.code, 6);
    PutU32(p, s.open);
    PutU32(p, s.volume);
    PutU32(p, s.Turnover());
    PutU32(p, l.shares);
    const bool shanghai = market::ExchangeOf(l.table) == market::kShanghai;
    RecordSpec r = Record(3, shanghai ? item::kShanghaiDay : item::kShenzhenDay, std::move(p));
    r.segment = uint8_t(l.row);
    return r;
}

RecordSpec DefaultBroadcast::Book(int stock) const
{
    const market::Listing& l = Stocks()[size_t(stock)];
    const market::StockState& s = day_->Stock(stock);
    std::vector<uint8_t> p;
    PutBytes(p, l.code, 6);
    PutU32(p, s.bid);
    PutU32(p, s.bidVolume);
    PutU32(p, s.ask);
    PutU32(p, s.askVolume);
    const bool shanghai = market::ExchangeOf(l.table) == market::kShanghai;
    RecordSpec r = Record(3, shanghai ? item::kShanghaiBook : item::kShenzhenBook, std::move(p));
    r.segment = uint8_t(l.row);
    return r;
}

RecordSpec DefaultBroadcast::IndexRecord(int exchange) const
{
    const market::IndexState x = day_->Index(exchange);
    std::vector<uint8_t> p;
    PutU32(p, x.value);
    PutU32(p, x.previousClose);
    PutU32(p, x.volume);
    PutU32(p, x.turnover);
    return Record(2, exchange == market::kShanghai ? item::kShanghaiIndex : item::kShenzhenIndex, std::move(p));
}

RecordSpec DefaultBroadcast::MinuteRecord(int exchange, int minute) const
{
    const int clock = market::ClockOfTradingSecond(minute * 60);
    char hhmm[8];
    std::snprintf(hhmm, sizeof hhmm, "%02d%02d", clock / 3600 % 24, clock / 60 % 60);
    const market::MinuteState& m = day_->Minute(exchange, minute);
    std::vector<uint8_t> p;
    PutBytes(p, hhmm, 4);
    PutU32(p, m.value);
    PutU32(p, m.volume);
    RecordSpec r =
        Record(2, exchange == market::kShanghai ? item::kShanghaiMinute : item::kShenzhenMinute, std::move(p));
    r.segment = uint8_t(minute);
    return r;
}

bool DefaultBroadcast::NextMinuteRepeat(RecordSpec* out)
{
    const int ended = market::MinutesEnded(second_);
    if (ended == 0)
        return false;
    const int entry = repeatMinute_ % (2 * ended);
    repeatMinute_ = (entry + 1) % (2 * ended);
    *out = MinuteRecord(entry % 2, entry / 2);
    return true;
}

RecordSpec DefaultBroadcast::NextText()
{
    if (textNext_ == texts_.size()) {
        // One pass of the texts: four short messages in turn, then the
        // trading notice (even passes) or the service notice (odd), the long
        // message of (6, 2) every fourth pass, the link test. A notice's
        // parts go out one after the other.
        texts_.clear();
        textNext_ = 0;
        const auto& messages = carousel::MarketMessages(PhaseNow());
        for (int k = 0; k < kMessagesPerTextPass; ++k) {
            const size_t index = (size_t(textTurn_) * kMessagesPerTextPass + size_t(k)) % messages.size();
            int within = 0;
            for (size_t j = 0; j < index; ++j)
                within += messages[j].item == messages[index].item;
            RecordSpec r = Record(2, messages[index].item,
                                  std::vector<uint8_t>(messages[index].text.begin(), messages[index].text.end()));
            r.segment = uint8_t(within);
            texts_.push_back({r});
        }
        std::vector<RecordSpec> parts;
        if (textTurn_ % 2 == 0) {
            std::vector<std::string> names;
            for (int i : day_->Halted())
                names.emplace_back(reinterpret_cast<const char*>(Stocks()[size_t(i)].name), 8);
            SegmentedText(parts, 4, item::kTradingNotice, carousel::HaltNotice(names), true);
        } else {
            SegmentedText(parts, 5, item::kServiceNotice, carousel::MarketServiceNotice(), true);
        }
        texts_.push_back(parts);
        if (textTurn_ % 4 == 3) {
            parts.clear();
            SegmentedText(parts, 2, item::kLongNotice, carousel::MarketLongNotice(), false);
            texts_.push_back(parts);
        }
        RecordSpec link;
        link.infoClass = 3;
        link.number = item::kLinkTest;
        link.payload.assign(33, 0x55);
        texts_.push_back({link});
        ++textTurn_;
    }
    const std::vector<RecordSpec>& unit = texts_[textNext_++];
    queued_.insert(queued_.end(), unit.begin() + 1, unit.end());
    return unit.front();
}

bool DefaultBroadcast::TakeChanged(int* stock)
{
    while (!changedOrder_.empty()) {
        const int i = changedOrder_.front();
        changedOrder_.pop_front();
        if (changed_[size_t(i)]) {
            *stock = i;
            return true;
        }
    }
    return false;
}

int DefaultBroadcast::TakeRoundStock()
{
    const int n = int(inRound_.size());
    while (roundNext_ < n && inRound_[size_t(roundNext_)])
        ++roundNext_;
    if (roundNext_ == n) {
        const double now = RealTime();
        ++fresh_.rounds;
        fresh_.roundTotalS += now - roundStartS_;
        fresh_.roundWorstS = std::max(fresh_.roundWorstS, now - roundStartS_);
        roundStartS_ = now;
        ++roundCount_;
        std::fill(inRound_.begin(), inRound_.end(), 0);
        roundNext_ = 0;
    }
    return roundNext_++;
}

void DefaultBroadcast::QueueStock(int stock)
{
    if (changed_[size_t(stock)]) {
        const double age = RealTime() - changedAtS_[size_t(stock)];
        ++fresh_.sent;
        fresh_.totalAgeS += age;
        fresh_.worstAgeS = std::max(fresh_.worstAgeS, age);
        if (fresh_.rounds >= 2) {
            ++fresh_.laterSent;
            fresh_.laterTotalAgeS += age;
            fresh_.laterWorstAgeS = std::max(fresh_.laterWorstAgeS, age);
        }
        changed_[size_t(stock)] = 0;
    }
    inRound_[size_t(stock)] = 1;
    queued_.push_back(Row(stock));
    queued_.push_back(DayRecord(stock));
    queued_.push_back(Book(stock));
}

RecordSpec DefaultBroadcast::MakeRecord()
{
    Advance();
    // A stock's three records go out together, made at one moment: the
    // clock waits for the last of them.
    if (queued_.empty() && ClockDue())
        return Clock();
    if (queued_.empty()) {
        const int ended = market::MinutesEnded(second_);
        if (minutesSent_ < 2 * ended) {
            const int entry = minutesSent_++;
            return MinuteRecord(entry % 2, entry / 2);
        }
        bool stockSlot = int(slot_++ % kTurns) < kStockTurns;
        if (!stockSlot) {
            const int kind = int(otherSlot_++ % kOtherPattern);
            RecordSpec r;
            switch (kind) {
            case 0:
                return IndexRecord(market::kShanghai);
            case 4:
                return IndexRecord(market::kShenzhen);
            case 3:
            case 7:
                return NextText();
            default:
                if (NextMinuteRepeat(&r))
                    return r;
                stockSlot = true; // nothing to repeat yet: a stock instead
            }
        }
        int stock = -1;
        if (stockSlot_++ % 4 == 3 || !TakeChanged(&stock))
            stock = TakeRoundStock();
        QueueStock(stock);
    }
    RecordSpec r = queued_.front();
    queued_.pop_front();
    return r;
}

RecordSpec DefaultBroadcast::NextRecord()
{
    const RecordSpec r = MakeRecord();
    line_.Skip(r, repeats_);
    return r;
}

Packet DefaultBroadcast::Next()
{
    if (line_.Empty())
        line_.Send(MakeRecord());
    return line_.NextPacket();
}

StationConfig DefaultBroadcastStation()
{
    StationConfig c;
    c.channel = kDefaultChannel;
    c.magazine = kDefaultMagazine;
    c.packetsPerSecond = kDefaultPacketsPerSecond;
    c.bitErrorRate = kDefaultBitErrorRate;
    c.seed = 1;
    return c;
}

PacketSource DefaultBroadcastSource(const MarketOptions& market, double packetsPerSecond)
{
    auto line = std::make_shared<DefaultBroadcast>(market, packetsPerSecond, 1, 0.0, kDefaultRepeats);
    return [line] { return line->Next(); };
}

PacketSource BroadcastByName(const std::string& name, const StationConfig& station, const MarketOptions& market)
{
    if (name.empty() || name == "default")
        return DefaultBroadcastSource(market, station.packetsPerSecond);
    if (name == "classic")
        return ClassicBroadcastSource();
    return PacketSource();
}

} // namespace sim
