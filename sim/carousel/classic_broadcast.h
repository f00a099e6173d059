// The virtual card's first broadcast, kept by the name "classic" for the
// tests that pin its bytes: an invented data service on channel 40,
// magazine 1, laid out like the default broadcast but made of carousel
// cycles rather than a trading day (docs/broadcast.md, "The classic
// carousel").
//
// One carousel cycle holds, in this order:
//   (2, 1)   Shanghai A-share quotation rows      aux = update count, segment = row
//   (33, 2)  Shanghai composite index             (a sub-item of (2, 1))
//   (3, 1)   Shenzhen A-share quotation rows
//   (49, 2)  Shenzhen component index             (a sub-item of (3, 1))
//   (18, 2)  Shanghai B-share rows                ("12,2" in the configuration file)
//   (19, 2)  Shenzhen B-share rows                ("13,2")
//   (0..7, 2) short text messages, GBK            segment = message number
//             item (6, 2) also carries one long notice in segmented parts
//   (34, 2)  Shanghai minute data, 10 minutes     ("22,2"; a sub-item of (2, 1)); segment =
//            trading minutes since the open (0 = 09:30, 120 = 13:00)
//   (50, 2)  Shenzhen minute data                 (a sub-item of (3, 1))
//   (0x1001, 4) trading notice in parts            segment = part number; the last
//   (0x10001, 5) broadcast clock                   part has Segmented clear
//   (0x10002, 5) service notice in parts
//   (0xFF8, 3) link test record (receivers never store it)
// Quotations drift from cycle to cycle (the rows' high and low are the
// running extremes of their last prices since cycle 0); texts stay the same.
//
// Each packet goes out three times in a row, 300 packets a second (100
// records), at a bit-error rate of 1e-4.
#ifndef VXL_SIM_CAROUSEL_CLASSIC_BROADCAST_H
#define VXL_SIM_CAROUSEL_CLASSIC_BROADCAST_H

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "sim/broadcast/encoder.h"
#include "sim/broadcast/transmitter.h"
#include "sim/carousel/record_build.h"
#include "sim/carousel/default_broadcast.h"
#include "sim/station.h"

namespace sim {

// The records of one carousel cycle (cycle 0, 1, 2, ... vary the quotations).
std::vector<RecordSpec> ClassicCarousel(unsigned cycle);

// The GBK texts of the short-message items, in the order they are sent:
// (item number, message). Long ones are cut into parts by ClassicCarousel.
const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& ClassicShortMessages();

// The line signal of the default service: the carousel cycles, encoded, each
// packet repeated and noised by the transmitter.
class ClassicBroadcast {
public:
    explicit ClassicBroadcast(uint32_t seed = 1, double bitErrorRate = kDefaultBitErrorRate,
                              int repeats = kDefaultRepeats);

    // The next packet on the line.
    Packet Next();

    uint64_t PacketsSent() const { return line_.PacketsSent(); }
    uint64_t RecordsSent() const { return line_.RecordsSent(); }
    unsigned Cycle() const { return cycle_; }
    // Records sent per item (class, number).
    const std::map<std::pair<unsigned, uint32_t>, uint64_t>& RecordsPerItem() const { return line_.RecordsPerItem(); }

private:
    carousel::RecordLine line_;
    std::vector<RecordSpec> records_;
    size_t nextRecord_ = 0;
    unsigned cycle_ = 0;
};

// The classic carousel's packets: each three times, no noise (the station adds it).
PacketSource ClassicBroadcastSource();

} // namespace sim

#endif
