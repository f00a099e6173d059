// The virtual card's default broadcast: an invented but plausible data
// service on channel 40, magazine 1, carrying a model of one late-1990s
// trading day after another on the Shanghai and Shenzhen exchanges
// (market.h), laid out byte by byte as docs/broadcast.md gives it.
//
// Each record is made when it is sent, from the market as it stands at that
// broadcast time: record j goes out at real time 3j / rate (its three
// copies one after the other), which is broadcast time start + pace x that.
// What goes next is decided record by record:
//   1. the clock (0x10001, 5), when the broadcast second has moved on and a
//      real second has passed since the last one, or the minute has changed;
//   2. the records of a minute that has just ended, (34, 2) and (50, 2);
//   3. otherwise three turns of seven carry stocks, four the rest. A stock
//      turn sends a stock's three records: its quotation row, its day
//      (n x 16 + 1, 3) and its book (n x 16 + 2, 3) of its exchange's index
//      item n. Three stock turns of four take the stock that changed first
//      and has not been sent since, the fourth (or any when none changed)
//      the next stock of the round not yet sent in this round. The other
//      turns go in turn to the Shanghai index, two elapsed minutes (the
//      repeat of the day's minute data), a text, the Shenzhen index, two
//      minutes, a text (a notice with all its parts); a turn with nothing
//      to send gives way to a stock.
#ifndef VXL_SIM_CAROUSEL_DEFAULT_BROADCAST_H
#define VXL_SIM_CAROUSEL_DEFAULT_BROADCAST_H

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/broadcast/encoder.h"
#include "sim/broadcast/transmitter.h"
#include "sim/carousel/record_build.h"
#include "sim/carousel/market.h"
#include "sim/carousel/texts.h"
#include "sim/station.h"

namespace sim {

constexpr int kDefaultChannel = 40;
constexpr int kDefaultMagazine = 1;
constexpr int kDefaultRepeats = 3;
constexpr double kDefaultBitErrorRate = 1e-4;
constexpr int kDefaultPacketsPerSecond = 300;

// Item numbers of the default broadcast (class in the comment).
namespace item {
constexpr uint32_t kShanghaiA = 2;         // 1
constexpr uint32_t kShenzhenA = 3;         // 1
constexpr uint32_t kShanghaiB = 0x12;      // 2
constexpr uint32_t kShenzhenB = 0x13;      // 2
constexpr uint32_t kShanghaiIndex = 0x21;  // 2
constexpr uint32_t kShanghaiMinute = 0x22; // 2
constexpr uint32_t kShenzhenIndex = 0x31;  // 2
constexpr uint32_t kShenzhenMinute = 0x32; // 2
constexpr uint32_t kShanghaiDay = 0x211;   // 3, sub-item 1 of (0x21, 2)
constexpr uint32_t kShanghaiBook = 0x212;  // 3, sub-item 2
constexpr uint32_t kShenzhenDay = 0x311;   // 3
constexpr uint32_t kShenzhenBook = 0x312;  // 3
constexpr uint32_t kLongNotice = 6;        // 2
constexpr uint32_t kTradingNotice = 0x1001;  // 4
constexpr uint32_t kClock = 0x10001;         // 5
constexpr uint32_t kServiceNotice = 0x10002; // 5
constexpr uint32_t kLinkTest = 0xFF8;        // 3
} // namespace item

// How old a changed stock's records are when they go out: from the
// broadcast second its change showed to the record's time, in real seconds.
struct Freshness {
    uint64_t sent = 0;     // changed stocks sent
    double totalAgeS = 0;
    double worstAgeS = 0;
    uint64_t rounds = 0;   // rounds completed
    double roundTotalS = 0;
    double roundWorstS = 0;
    // The same from the third round on: the first carries every stock as
    // news, and stocks that change again during it wait behind it.
    uint64_t laterSent = 0;
    double laterTotalAgeS = 0;
    double laterWorstAgeS = 0;
    double MeanAgeS() const { return sent ? totalAgeS / double(sent) : 0; }
    double LaterMeanAgeS() const { return laterSent ? laterTotalAgeS / double(laterSent) : 0; }
    double MeanRoundS() const { return rounds ? roundTotalS / double(rounds) : 0; }
};

class DefaultBroadcast {
public:
    DefaultBroadcast(const MarketOptions& market, double packetsPerSecond, uint32_t seed = 1,
                     double bitErrorRate = 0.0, int repeats = kDefaultRepeats);

    // The next packet on the line.
    Packet Next();
    // The next record instead of its packets (for tests and tools): the
    // record whose copies would be packets PacketsSent() onwards; counts
    // them as sent. Do not mix with Next() in the middle of a record.
    RecordSpec NextRecord();

    uint64_t PacketsSent() const { return line_.PacketsSent(); }
    uint64_t RecordsSent() const { return line_.RecordsSent(); }
    // Records sent per item (class, number).
    const std::map<std::pair<unsigned, uint32_t>, uint64_t>& RecordsPerItem() const { return line_.RecordsPerItem(); }
    const Freshness& Fresh() const { return fresh_; }
    // The market as it stands (the day of the last record made).
    const market::TradingDay& Day() const { return *day_; }

private:
    RecordSpec MakeRecord();
    double RealTime() const; // of the record about to be made, seconds since the start
    void Advance();          // the market to the record's broadcast time
    bool ClockDue() const;
    RecordSpec Clock();
    void QueueStock(int stock);
    RecordSpec Row(int stock) const;
    RecordSpec DayRecord(int stock) const;
    RecordSpec Book(int stock) const;
    RecordSpec IndexRecord(int exchange) const;
    RecordSpec MinuteRecord(int exchange, int minute) const;
    bool NextMinuteRepeat(RecordSpec* out);
    RecordSpec NextText();
    bool TakeChanged(int* stock);
    int TakeRoundStock();
    carousel::Phase PhaseNow() const;

    MarketOptions options_;
    double rate_;
    int repeats_;
    carousel::RecordLine line_;

    // The market
    std::unique_ptr<market::TradingDay> day_;
    int dayIndex_ = 0;       // trading days since the start date's
    double dayStartS_ = 0;   // broadcast time of this day's midnight, seconds after the start date's
    int second_ = 0;         // second of the day of the record being made
    std::vector<market::Change> changes_;

    // What to send
    std::deque<RecordSpec> queued_; // the rest of a stock's records
    std::vector<uint8_t> changed_;  // changed since last sent
    std::vector<double> changedAtS_; // real time of the change
    std::deque<int> changedOrder_;
    std::vector<uint8_t> inRound_;  // sent in the current round
    int roundNext_ = 0;
    double roundStartS_ = 0;
    uint8_t roundCount_ = 0;
    uint64_t slot_ = 0;
    uint64_t stockSlot_ = 0;
    uint64_t otherSlot_ = 0;
    int minutesSent_ = 0;    // minutes of this day sent once since they ended
    int repeatMinute_ = 0;   // the repeat's next (minute * 2 + exchange)
    int textTurn_ = 0;       // the text carousel's pass
    size_t textNext_ = 0;
    std::vector<std::vector<RecordSpec>> texts_; // this pass's texts, a notice's parts together
    bool clockSent_ = false;
    double lastClockRealS_ = 0;
    int64_t lastClockSecond_ = 0; // broadcast second, since the start date's midnight
    Freshness fresh_;
};

// The default station: channel 40, magazine 1, 300 packets a second at a
// bit-error rate of 1e-4 (the station adds the noise).
StationConfig DefaultBroadcastStation();
// The station's packets: the trading day, each packet three times, no noise.
PacketSource DefaultBroadcastSource(const MarketOptions& market = MarketOptions{},
                                    double packetsPerSecond = kDefaultPacketsPerSecond);
// A broadcast by its name in a station's settings: "" or "default" the
// trading day, "classic" the first carousel; anything else none (empty).
PacketSource BroadcastByName(const std::string& name, const StationConfig& station, const MarketOptions& market);

} // namespace sim

#endif
