// Set-ups cut short, for the detection tests of both builds: virtual cards
// that answer their kind and then leave a query or the decoder programming
// unanswered, beside ones whose set-up completes. Expected values from the
// rules: a card answered but a query went without its reply, or a command
// byte of the set-up was never taken: VXL_INIT_SETUP_INCOMPLETE; otherwise
// the card's kind. The kind code (offset 30) is as ever: the version when
// interrupt operation was set up, else the kind.
#ifndef VXL_TESTS_CARD_CUT_SHORT_H
#define VXL_TESTS_CARD_CUT_SHORT_H

#include <ostream>
#include <string>

#include "include/vxlrcv.h"
#include "sim/virtual_card.h"

namespace cut_short {

struct Case {
    const char* name;
    uint8_t kind;
    int version, features, tunerType, acceptDelay;
    int32_t detection; // offset 26, what InitRcv returns
    int32_t kindCode;  // offset 30
    bool interrupts;   // the card ends in interrupt operation
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr int kNever = sim::kNever;

inline const Case kCases[] = {
    {"Complete", 202, 0x21, 2, 1, 0, VXL_CARD_KIND_CA, 0x21, true},
    {"CompletePolled", 202, 0, 2, 1, 0, VXL_CARD_KIND_CA, 202, false},
    {"Complete74", 74, 0x21, 2, 0, 0, VXL_CARD_KIND_4A, 0x21, true},
    // polled: no command byte is sent, so none can go untaken
    {"PolledCardThatTakesNoByte", 202, 0, 2, 1, kNever, VXL_CARD_KIND_CA, 202, false},
    {"VersionUnanswered", 202, kNever, 2, 1, 0, VXL_INIT_SETUP_INCOMPLETE, 202, false},
    {"FeaturesUnanswered", 74, 0x21, kNever, 1, 0, VXL_INIT_SETUP_INCOMPLETE, 74, false},
    // the decoder is still programmed and both switches reach the card
    {"TunerTypeUnanswered", 202, 0x21, 2, kNever, 0, VXL_INIT_SETUP_INCOMPLETE, 0x21, true},
    // this card acts on every byte though it never shows one taken
    {"DecoderProgrammingNotTaken", 202, 0x21, 2, 1, kNever, VXL_INIT_SETUP_INCOMPLETE, 0x21, true},
    {"KindFourGetsNoSetUp", 4, 0x21, 2, kNever, kNever, VXL_CARD_KIND_4, 4, false},
};

inline sim::CardConfig Config(const Case& c)
{
    sim::CardConfig config;
    config.kind = c.kind;
    config.version = c.version;
    config.features = c.features;
    config.tunerType = c.tunerType;
    config.acceptDelay = c.acceptDelay;
    return config;
}

} // namespace cut_short

#endif
