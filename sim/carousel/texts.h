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

const std::vector<Stock>& ShanghaiA();
const std::vector<Stock>& ShenzhenA();
const std::vector<Stock>& ShanghaiB();
const std::vector<Stock>& ShenzhenB();

struct Message {
    uint32_t item;      // short-message item number, class 2
    std::string text;   // GBK
};
const std::vector<Message>& Messages();
// The long notice of item (6, 2), sent in segmented parts.
std::string LongNotice();
// Multi-part bulletins of classes 4 and 5.
std::string TradingNotice();
std::string ServiceNotice();

} // namespace sim::carousel

#endif
