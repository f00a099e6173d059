#include "sim/carousel/market.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "sim/carousel/texts.h"

namespace sim::market {

namespace {

constexpr uint32_t kListingSeed = 0x1998u; // the listing is the same for every market seed
constexpr uint32_t kShanghaiIndexBase = 135641; // 1356.41 points
constexpr uint32_t kShenzhenIndexBase = 368725; // 3687.25 points
constexpr double kFactorSigma = 1.3e-4;         // per square root of a trading second: 1.6 % a day
constexpr double kGapSigma = 0.004;             // overnight move of an exchange
constexpr double kOpenSigma = 0.006;            // a stock's own move into the open
constexpr int kHaltedPerDay = 3;
constexpr int kRunnersUp = 4, kRunnersDown = 3; // stocks that run to a limit
constexpr double kCallLots = 6;                 // the opening call matches this many trades' lots

uint64_t Mix64(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t Hash(uint64_t a, uint64_t b, uint64_t c = 0, uint64_t d = 0)
{
    return Mix64(Mix64(Mix64(Mix64(a) ^ b) ^ c) ^ d);
}

// Uniform in (0, 1).
double Unit(uint64_t h) { return (double(h >> 11) + 0.5) / 9007199254740992.0; }

// Standard normal from two draws (Box-Muller).
double Normal(uint64_t h1, uint64_t h2)
{
    return std::sqrt(-2.0 * std::log(Unit(h1))) * std::cos(6.283185307179586 * Unit(h2));
}

double LogUniform(uint64_t h, double lo, double hi) { return lo * std::exp(Unit(h) * std::log(hi / lo)); }

uint32_t RoundToTick(double price, uint32_t tick)
{
    const double steps = std::floor(price / double(tick) + 0.5);
    return uint32_t(std::max(1.0, steps)) * tick;
}

// Codes of a table: `count` distinct numbers in [first, first + span), ascending.
std::vector<uint32_t> Codes(int table, uint32_t first, uint32_t span, int count)
{
    std::set<uint32_t> codes;
    for (uint64_t k = 0; int(codes.size()) < count; ++k)
        codes.insert(first + uint32_t(Hash(kListingSeed, uint64_t(table), 1, k) % span));
    return {codes.begin(), codes.end()};
}

std::vector<Listing> MakeListing()
{
    const auto& first = carousel::PlaceFirst();
    const auto& second = carousel::PlaceSecond();
    const auto& trades = carousel::Trades();
    struct Plan {
        int table;
        uint32_t firstCode, span;
        int count;
    };
    const Plan plans[] = {{kShanghaiA, 600000, 1000, 380},
                          {kShenzhenA, 1, 999, 350},
                          {kShanghaiB, 900901, 99, 50},
                          {kShenzhenB, 200001, 999, 50}};
    // Names: each place once per trade; B shares take places of their own.
    std::set<std::pair<size_t, size_t>> usedNames;
    std::set<size_t> bPlaces;
    const size_t places = first.size() * second.size();
    std::vector<Listing> out;
    for (const Plan& plan : plans) {
        const std::vector<uint32_t> codes = Codes(plan.table, plan.firstCode, plan.span, plan.count);
        for (size_t r = 0; r < codes.size(); ++r) {
            Listing s;
            std::snprintf(s.code, sizeof s.code, "%06u", codes[r]);
            s.table = plan.table;
            s.row = int(r);
            const uint64_t h = Hash(kListingSeed, uint64_t(plan.table), 2, r);
            const bool b = plan.table >= kShanghaiB;
            std::string name;
            if (!b) {
                size_t place = 0, trade = 0;
                for (uint64_t k = 0;; ++k) {
                    const uint64_t g = Hash(kListingSeed, uint64_t(plan.table), 3, r * 1000 + k);
                    place = size_t(g % places);
                    trade = size_t((g >> 32) % trades.size());
                    if (usedNames.insert({place, trade}).second)
                        break;
                }
                // A few special-treatment stocks: every 50th row of the A tables.
                s.st = r % 50 == 17;
                const std::string p = first[place / second.size()] + second[place % second.size()];
                name = s.st ? "ST" + p + trades[trade].substr(0, 2) : p + trades[trade];
            } else {
                size_t place = 0;
                for (uint64_t k = 0;; ++k) {
                    place = size_t(Hash(kListingSeed, uint64_t(plan.table), 4, r * 1000 + k) % places);
                    if (bPlaces.insert(place).second)
                        break;
                }
                name = first[place / second.size()] + second[place % second.size()] + carousel::BShareMark();
            }
            std::memcpy(s.name, name.data(), std::min<size_t>(8, name.size()));
            // Prices, ticks and sizes of the era.
            const uint64_t h2 = Hash(kListingSeed, uint64_t(plan.table), 5, r);
            const uint64_t h3 = Hash(kListingSeed, uint64_t(plan.table), 6, r);
            double price;
            if (plan.table == kShanghaiB) {
                s.tick = 1; // US$0.001
                price = LogUniform(h, 150, 1500);
                s.shares = uint32_t(LogUniform(h2, 2000, 30000));
            } else if (plan.table == kShenzhenB) {
                s.tick = 10; // HK$0.01
                price = LogUniform(h, 1500, 12000);
                s.shares = uint32_t(LogUniform(h2, 2000, 30000));
            } else {
                s.tick = 10; // 0.01 yuan
                price = LogUniform(h, 3000, 40000);
                s.shares = uint32_t(LogUniform(h2, 3000, 150000));
            }
            s.firstClose = RoundToTick(price, s.tick);
            s.beta = 0.6 + 0.8 * Unit(h3);
            s.sigma = LogUniform(Hash(kListingSeed, uint64_t(plan.table), 7, r), 0.012, 0.035) / std::sqrt(14400.0);
            s.tradesPerSecond = LogUniform(Hash(kListingSeed, uint64_t(plan.table), 8, r), 1.0 / 240, 1.0 / 40);
            // Lots per trade: larger for the larger companies, smaller for dear shares.
            const double yuan = double(s.firstClose) / 1000.0 * (plan.table == kShanghaiB ? 8.28 : 1.0);
            s.lotsPerTrade = std::clamp(double(s.shares) / 400.0 * 10.0 / std::max(1.0, yuan), 5.0, 400.0);
            out.push_back(s);
        }
    }
    return out;
}

int TableStartOf(const std::vector<Listing>& stocks, int table)
{
    int i = 0;
    while (i < int(stocks.size()) && stocks[size_t(i)].table < table)
        ++i;
    return i;
}

} // namespace

const std::vector<Listing>& Stocks()
{
    static const std::vector<Listing> stocks = MakeListing();
    return stocks;
}

int TableStart(int table)
{
    static const std::array<int, kTables + 1> starts = [] {
        std::array<int, kTables + 1> s{};
        for (int t = 0; t <= kTables; ++t)
            s[size_t(t)] = TableStartOf(Stocks(), t);
        return s;
    }();
    return starts[size_t(std::clamp(table, 0, kTables))];
}

uint32_t LimitUp(uint32_t previousClose, uint32_t tick, bool st)
{
    const uint64_t percent = st ? 105 : 110;
    return uint32_t((uint64_t(previousClose) * percent + 50 * tick) / (100 * uint64_t(tick)) * tick);
}

uint32_t LimitDown(uint32_t previousClose, uint32_t tick, bool st)
{
    const uint64_t percent = st ? 95 : 90;
    return uint32_t((uint64_t(previousClose) * percent + 50 * tick) / (100 * uint64_t(tick)) * tick);
}

int ClockOfTradingSecond(int n) { return n < 7200 ? kMorning + n : kAfternoon + (n - 7200); }

int MinutesEnded(int second)
{
    if (second < kMorning + 60)
        return 0;
    if (second < kAfternoon)
        return std::min(120, (second - kMorning) / 60);
    return std::min(240, 120 + std::max(0, (second - kAfternoon) / 60));
}

TradingDay::TradingDay(uint32_t marketSeed, uint32_t date) : seed_(marketSeed), date_(date)
{
    const auto& list = Stocks();
    stocks_.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        stocks_[i].previousClose = list[i].firstClose;
    indexClose_ = {kShanghaiIndexBase, kShenzhenIndexBase};
    Begin();
}

TradingDay::TradingDay(const TradingDay& before, uint32_t date) : seed_(before.seed_), date_(date)
{
    TradingDay closing = before;
    closing.AdvanceTo(86400, nullptr);
    stocks_.resize(closing.stocks_.size());
    for (size_t i = 0; i < stocks_.size(); ++i) {
        const StockState& s = closing.stocks_[i];
        stocks_[i].previousClose = s.halted ? s.previousClose : s.last;
    }
    indexClose_ = {closing.Index(kShanghai).value, closing.Index(kShenzhen).value};
    Begin();
}

void TradingDay::Begin()
{
    const auto& list = Stocks();
    const size_t n = list.size();
    walk_.assign(n, 0.0);
    drift_.assign(n, 0.0);
    lastTrade_.assign(n, 0);
    nextTrade_.assign(n, kTradingSeconds);
    draws_.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        StockState& s = stocks_[i];
        s.limitUp = LimitUp(s.previousClose, list[i].tick, list[i].st);
        s.limitDown = LimitDown(s.previousClose, list[i].tick, list[i].st);
    }
    // The day's halted stocks (A shares, no ST) and the ones that run to a
    // limit: drawn from the seed and the date.
    const int aShares = TableStart(kShanghaiB);
    std::set<int> chosen;
    auto pick = [&](uint64_t what) {
        for (uint64_t k = 0;; ++k) {
            const int i = int(Hash(seed_, date_, what, k) % uint64_t(aShares));
            if (!list[size_t(i)].st && chosen.insert(i).second)
                return i;
        }
    };
    for (int k = 0; k < kHaltedPerDay; ++k) {
        const int i = pick(100);
        stocks_[size_t(i)].halted = true;
        halted_.push_back(i);
    }
    std::sort(halted_.begin(), halted_.end());
    // Runners: a drift that takes the price some 14 % beyond the close by
    // mid-morning, so the limit holds it from then on.
    for (int k = 0; k < kRunnersUp + kRunnersDown; ++k) {
        const int i = pick(200);
        const double reach = std::log(1.14) / (3600.0 + 2400.0 * Unit(Hash(seed_, date_, 201, uint64_t(k))));
        drift_[size_t(i)] = k < kRunnersUp ? reach : -reach;
    }
}

double TradingDay::Draw(int i)
{
    return Unit(Hash(seed_, date_, 1000 + uint64_t(i), draws_[size_t(i)]++));
}

void TradingDay::NextTrade(int i, int from)
{
    const double wait = -std::log(Draw(i)) / Stocks()[size_t(i)].tradesPerSecond;
    nextTrade_[size_t(i)] = from + int(std::min(wait, double(kTradingSeconds)));
}

void TradingDay::SetBook(int i)
{
    StockState& s = stocks_[size_t(i)];
    const uint32_t tick = Stocks()[size_t(i)].tick;
    const double lots = Stocks()[size_t(i)].lotsPerTrade;
    const uint32_t bidVolume = 1 + uint32_t(Draw(i) * lots * 4);
    const uint32_t askVolume = 1 + uint32_t(Draw(i) * lots * 4);
    if (s.last >= s.limitUp) {
        // Limit up: buyers queue at the limit, nobody sells.
        s.bid = s.limitUp;
        s.bidVolume = bidVolume * 20;
        s.ask = s.askVolume = 0;
        return;
    }
    if (s.last <= s.limitDown) {
        s.bid = s.bidVolume = 0;
        s.ask = s.limitDown;
        s.askVolume = askVolume * 20;
        return;
    }
    // The last trade hit the bid or took the ask.
    const bool atBid = Draw(i) < 0.5;
    s.bid = atBid ? s.last : s.last - tick;
    s.ask = s.bid + tick;
    s.bidVolume = bidVolume;
    s.askVolume = askVolume;
}

void TradingDay::Open()
{
    const auto& list = Stocks();
    for (int x = 0; x < 2; ++x)
        gap_[size_t(x)] = kGapSigma * Normal(Hash(seed_, date_, 10, uint64_t(x)), Hash(seed_, date_, 11, uint64_t(x)));
    for (size_t k = 0; k < stocks_.size(); ++k) {
        StockState& s = stocks_[k];
        if (s.halted)
            continue;
        const int i = int(k);
        const Listing& l = list[k];
        walk_[k] = kOpenSigma * Normal(Hash(seed_, date_, 12, k), Hash(seed_, date_, 13, k));
        const double fair = double(s.previousClose) * std::exp(l.beta * gap_[size_t(ExchangeOf(l.table))] + walk_[k]);
        s.open = std::clamp(RoundToTick(fair, l.tick), s.limitDown, s.limitUp);
        s.last = s.high = s.low = s.open;
        s.volume = 1 + uint32_t(l.lotsPerTrade * kCallLots * (0.5 + Draw(i)));
        s.turnoverMilli = uint64_t(s.open) * s.volume * 100;
        SetBook(i);
        NextTrade(i, 0);
    }
}

void TradingDay::Trade(int i, int n)
{
    const Listing& l = Stocks()[size_t(i)];
    StockState& s = stocks_[size_t(i)];
    const double u1 = Draw(i), u2 = Draw(i);
    const double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    walk_[size_t(i)] += l.sigma * std::sqrt(double(n - lastTrade_[size_t(i)] + 1)) * z;
    lastTrade_[size_t(i)] = n;
    const int x = ExchangeOf(l.table);
    const double move = l.beta * (gap_[size_t(x)] + factor_[size_t(x)]) + walk_[size_t(i)] + drift_[size_t(i)] * (n + 300);
    const uint32_t price = std::clamp(RoundToTick(double(s.previousClose) * std::exp(move), l.tick), s.limitDown,
                                      s.limitUp);
    const uint32_t lots = 1 + uint32_t(-std::log(Draw(i)) * l.lotsPerTrade);
    s.last = price;
    s.high = std::max(s.high, price);
    s.low = std::min(s.low, price);
    s.volume += lots;
    s.turnoverMilli += uint64_t(price) * lots * 100;
    SetBook(i);
    NextTrade(i, n + 1);
}

void TradingDay::AdvanceTo(int second, std::vector<Change>* changes)
{
    second = std::min(second, 86400);
    if (second <= second_)
        return;
    second_ = second;
    if (!opened_ && second_ >= kOpenTime) {
        opened_ = true;
        Open();
        if (changes)
            for (size_t i = 0; i < stocks_.size(); ++i)
                if (!stocks_[i].halted)
                    changes->push_back({int(i), kOpenTime});
    }
    // Trading second n shows from its clock time + 1.
    while (nextN_ < kTradingSeconds && ClockOfTradingSecond(nextN_) + 1 <= second_) {
        const int n = nextN_++;
        for (int x = 0; x < 2; ++x)
            factor_[size_t(x)] += kFactorSigma * Normal(Hash(seed_, date_, 20 + uint64_t(x), uint64_t(n)),
                                                        Hash(seed_, date_, 22 + uint64_t(x), uint64_t(n)));
        for (size_t i = 0; i < stocks_.size(); ++i)
            if (nextTrade_[i] == n && !stocks_[i].halted) {
                Trade(int(i), n);
                if (changes)
                    changes->push_back({int(i), ClockOfTradingSecond(n) + 1});
            }
        if ((n + 1) % 60 == 0) {
            const int m = (n + 1) / 60 - 1;
            for (int x = 0; x < 2; ++x) {
                const IndexState index = Index(x);
                minutes_[size_t(x)][size_t(m)] = MinuteState{index.value, index.volume - volumeAtMinute_[size_t(x)]};
                volumeAtMinute_[size_t(x)] = index.volume;
            }
        }
    }
}

IndexState TradingDay::Index(int exchange) const
{
    const auto& list = Stocks();
    const int table = exchange == kShanghai ? kShanghaiA : kShenzhenA;
    uint64_t now = 0, before = 0;
    uint64_t volume = 0, turnover = 0;
    for (int i = TableStart(table); i < TableStart(table + 1); ++i) {
        const StockState& s = stocks_[size_t(i)];
        const uint32_t price = s.halted || s.last == 0 ? s.previousClose : s.last;
        now += uint64_t(list[size_t(i)].shares) * price;
        before += uint64_t(list[size_t(i)].shares) * s.previousClose;
        volume += s.volume;
        turnover += s.Turnover();
    }
    IndexState x;
    x.previousClose = indexClose_[size_t(exchange)];
    // previous close x now / before, rounded half up, in 64 bits: the whole
    // part of now / before times the close, then the rest rounded.
    const uint64_t whole = now / before, rest = now % before;
    x.value = uint32_t(whole * x.previousClose + (2 * rest * x.previousClose + before) / (2 * before));
    x.volume = uint32_t(volume);
    x.turnover = uint32_t(turnover / 10000);
    return x;
}

bool ValidDate(uint32_t date)
{
    const uint32_t y = date / 10000, m = date / 100 % 100, d = date % 100;
    if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= uint32_t(days[m - 1] + (m == 2 && leap ? 1 : 0));
}

int Weekday(uint32_t date)
{
    // Zeller's congruence, shifted to 0 = Monday.
    int y = int(date / 10000), m = int(date / 100 % 100);
    const int d = int(date % 100);
    if (m < 3) {
        m += 12;
        --y;
    }
    const int h = (d + 13 * (m + 1) / 5 + y % 100 + y % 100 / 4 + y / 100 / 4 + 5 * (y / 100)) % 7; // 0 = Saturday
    return (h + 5) % 7;
}

uint32_t NextDay(uint32_t date)
{
    if (ValidDate(date + 1))
        return date + 1;
    const uint32_t y = date / 10000, m = date / 100 % 100;
    return m == 12 ? (y + 1) * 10000 + 101 : y * 10000 + (m + 1) * 100 + 1;
}

uint32_t NextTradingDay(uint32_t date)
{
    do
        date = NextDay(date);
    while (Weekday(date) >= 5);
    return date;
}

} // namespace sim::market
