// The Chinese texts of the default broadcast, as GBK bytes (texts.cpp is
// compiled with -fexec-charset=GBK). All of it is invented.
#ifndef VXL_SIM_CAROUSEL_TEXTS_H
#define VXL_SIM_CAROUSEL_TEXTS_H

#include <cstdint>
#include <string>
#include <vector>

namespace sim::carousel {

struct Stock {
    const char* code;   // six ASCII digits
    const char* name;   // four Chinese characters, 8 GBK bytes
    uint32_t price;     // opening price in 1/1000 yuan (B shares: 1/1000 dollar)
};

// The classic carousel's 32 stocks (classic_broadcast.cpp).
const std::vector<Stock>& ClassicShanghaiA();
const std::vector<Stock>& ClassicShenzhenA();
const std::vector<Stock>& ClassicShanghaiB();
const std::vector<Stock>& ClassicShenzhenB();

struct Message {
    uint32_t item;      // short-message item number, class 2
    std::string text;   // GBK
};
const std::vector<Message>& ClassicMessages();
// The long notice of item (6, 2), sent in segmented parts.
std::string ClassicLongNotice();
// Multi-part bulletins of classes 4 and 5.
std::string ClassicTradingNotice();
std::string ClassicServiceNotice();

// The default broadcast's trading day (market.cpp, default_broadcast.cpp).
//
// Invented company names are composed of a two-character place that is no
// real one (a first character of PlaceFirst, a second of PlaceSecond) and a
// two-character trade; B shares are the place and "Ｂ股". Each entry is one
// GBK character (two bytes), or two for a trade.
const std::vector<std::string>& PlaceFirst();
const std::vector<std::string>& PlaceSecond();
const std::vector<std::string>& Trades();
std::string BShareMark(); // "Ｂ股"

// The trading day's phases, as the short messages follow them.
enum class Phase { PreOpen, Call, Morning, Lunch, Afternoon, Closed };
// The short messages in the order they are sent, for a phase: 15 messages;
// items (0, 2) to (5, 2) and (7, 2) two each, (6, 2) one. Items 0 and 3
// change with the phase, the others stay.
const std::vector<Message>& MarketMessages(Phase phase);
// The trading notice of a day, naming its halted stocks (GBK names).
std::string HaltNotice(const std::vector<std::string>& haltedNames);
// The service notice and the long notice of item (6, 2).
std::string MarketServiceNotice();
std::string MarketLongNotice();

} // namespace sim::carousel

#endif
