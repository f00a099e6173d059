// The default broadcast's market: one trading day after another on the
// Shanghai and Shenzhen exchanges of the late 1990s, as a deterministic
// model of the trading time. docs/broadcast.md describes it for receivers;
// this is how it is made.
//
// The listing (codes, invented names, shares outstanding, the first day's
// previous closes) is fixed. A day's movements come from the market seed and
// the day's date: a market factor per exchange (a random walk, one step a
// trading second), and per stock trades at random instants whose price is
// the previous close moved by the stock's share of its market factor and a
// walk of its own, rounded to the tick and held within the daily limit.
// Everything is drawn from a counter-based hash, so a day depends on the
// seed, the date and the previous closes only, never on who asks when.
#ifndef VXL_SIM_CAROUSEL_MARKET_H
#define VXL_SIM_CAROUSEL_MARKET_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim::market {

// The four quotation tables, in the order rows are numbered and sent.
enum Table { kShanghaiA = 0, kShenzhenA = 1, kShanghaiB = 2, kShenzhenB = 3 };
constexpr int kTables = 4;
enum Exchange { kShanghai = 0, kShenzhen = 1 };
inline int ExchangeOf(int table) { return table == kShanghaiA || table == kShanghaiB ? kShanghai : kShenzhen; }

struct Listing {
    char code[7] = {};      // six ASCII digits
    uint8_t name[8] = {};   // GBK: four characters, or "ST" and three
    int table = 0;
    int row = 0;            // its row number in its table (ascending code)
    uint32_t tick = 10;     // price step in 1/1000 of the currency unit
    uint32_t shares = 0;    // shares outstanding, 10,000 shares
    uint32_t firstClose = 0; // previous close of the first day, 1/1000 of the currency unit
    bool st = false;        // special treatment: a limit of 5 %
    double beta = 1;        // its share of the market factor
    double sigma = 0;       // its own walk: standard deviation per square root of a trading second
    double tradesPerSecond = 0;
    double lotsPerTrade = 0;
};

// All stocks, table by table, each table in ascending code order.
const std::vector<Listing>& Stocks();
// The first stock of each table in Stocks(), and the end: rows of table t
// are [TableStart(t), TableStart(t + 1)).
int TableStart(int table);

// The daily limits of a previous close: 10 % (ST 5 %) of it rounded to the
// tick, half up.
uint32_t LimitUp(uint32_t previousClose, uint32_t tick, bool st);
uint32_t LimitDown(uint32_t previousClose, uint32_t tick, bool st);

// Times of day in seconds since midnight.
constexpr int kCallStart = 9 * 3600 + 15 * 60;  // 09:15 the opening call
constexpr int kOpenTime = 9 * 3600 + 25 * 60;   // 09:25 the open is fixed
constexpr int kMorning = 9 * 3600 + 30 * 60;    // 09:30 continuous trading
constexpr int kLunch = 11 * 3600 + 30 * 60;     // 11:30
constexpr int kAfternoon = 13 * 3600;           // 13:00
constexpr int kClose = 15 * 3600;               // 15:00
constexpr int kTradingSeconds = 4 * 3600;
constexpr int kTradingMinutes = 240;
// The clock time at which trading second n (0 .. 14399) begins; its trades
// show from one second later.
int ClockOfTradingSecond(int n);
// Minutes whose end has passed at time `second` of the day (0 .. 240).
int MinutesEnded(int second);

// A stock's state in a day.
struct StockState {
    uint32_t previousClose = 0;
    uint32_t open = 0, last = 0, high = 0, low = 0; // 0 until the open; 0 all day when halted
    uint32_t volume = 0;                  // lots so far
    uint64_t turnoverMilli = 0;           // so far, 1/1000 of the currency unit
    uint32_t bid = 0, bidVolume = 0, ask = 0, askVolume = 0;
    uint32_t limitUp = 0, limitDown = 0;
    bool halted = false;
    uint32_t Turnover() const { return uint32_t(turnoverMilli / 1000); } // whole currency units
};

struct IndexState {
    uint32_t value = 0;          // 1/100 point
    uint32_t previousClose = 0;  // 1/100 point
    uint32_t volume = 0;         // lots so far
    uint32_t turnover = 0;       // 10,000 yuan so far
};

struct MinuteState {
    uint32_t value = 0;   // the index at the minute's end
    uint32_t volume = 0;  // lots in that minute (the first one holds the opening call's)
};

// A stock that changed, and when (second of the day).
struct Change {
    int stock;
    int second;
};

class TradingDay {
public:
    // The first day: the listing's closes and the indices' base levels.
    TradingDay(uint32_t marketSeed, uint32_t date);
    // The trading day after `before`, on `date`: its closes are the previous closes.
    TradingDay(const TradingDay& before, uint32_t date);

    uint32_t Date() const { return date_; }
    // Runs the day up to second `second` of the day (0 .. 86400; never back):
    // the open at 09:25, trades in 09:30-11:30 and 13:00-15:00, the trades of
    // second t showing from t + 1. Stocks that changed are appended to
    // `changes` (may be null).
    void AdvanceTo(int second, std::vector<Change>* changes);
    int Second() const { return second_; }

    const StockState& Stock(int i) const { return stocks_[size_t(i)]; }
    // An exchange's index from its A shares now (a halted stock at its
    // previous close).
    IndexState Index(int exchange) const;
    // Minute m's values once it has ended (m < MinutesEnded(Second())).
    const MinuteState& Minute(int exchange, int m) const { return minutes_[size_t(exchange)][size_t(m)]; }
    // The stocks halted all day, in stock order.
    const std::vector<int>& Halted() const { return halted_; }
    uint32_t MarketSeed() const { return seed_; }

private:
    void Begin();
    void Open();
    void Trade(int i, int n);
    void SetBook(int i);
    void NextTrade(int i, int from);
    double Draw(int i); // the stock's next uniform draw in (0, 1)

    uint32_t seed_ = 1;
    uint32_t date_ = 0;
    int second_ = 0;
    bool opened_ = false;
    int nextN_ = 0;            // the next trading second to run
    std::vector<StockState> stocks_;
    std::vector<double> walk_;     // each stock's own walk
    std::vector<double> drift_;    // per trading second; a few stocks run to a limit
    std::vector<int> lastTrade_;   // the trading second of its last trade (the open: 0)
    std::vector<int> nextTrade_;
    std::vector<uint32_t> draws_;
    std::array<double, 2> factor_{};  // each exchange's market factor
    std::array<double, 2> gap_{};     // its overnight move, in the open
    std::array<uint32_t, 2> indexClose_{};
    std::array<std::array<MinuteState, kTradingMinutes>, 2> minutes_{};
    std::array<uint32_t, 2> volumeAtMinute_{}; // index volume at the last minute's end
    std::vector<int> halted_;
};

// Calendar help: YYYYMMDD dates.
bool ValidDate(uint32_t date);
int Weekday(uint32_t date); // 0 Monday .. 6 Sunday
uint32_t NextDay(uint32_t date);
uint32_t NextTradingDay(uint32_t date); // the next Monday to Friday

} // namespace sim::market

#endif
