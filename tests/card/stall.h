// One stall of a slow card costs one byte at most: with the controller of
// busy_card.h stalling once at the 4th, 8th or 12th byte (or at all three),
// every byte of the export's sequence reaches the card except the one
// written right after each stall. For the build the including test is
// linked against.
#ifndef VXL_TESTS_CARD_STALL_H
#define VXL_TESTS_CARD_STALL_H

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "include/vxlrcv.h"
#include "platform/host/driver_host.h"
#include "platform/host/port_io_host.h"
#include "receiver/core/state.h"
#include "tests/card/fault_table.h"
#include "tests/card/busy_card.h"
#include "tests/config/profile_dir.h"

namespace stall {

constexpr uint16_t kBase = 736;

// The bytes each export writes to DataRegister on a card of kind 202,
// version 0x21, features 2 (interrupt operation), magazine 1, from the
// protocol: the three queries, the decoder programming with its closing 0,
// the two switches; the tuner-type query; the request switch; the idle
// programming after both switches off.
inline std::vector<uint8_t> Detection() { return {254, 253, 252, 9, 0, 4, 7, 39, 3, 1, 0, 17, 255, 18, 255}; }

struct Run {
    const char* name;
    std::function<void()> call; // one round; rounds repeat until 14 bytes are written
    std::vector<uint8_t> bytes; // what one round writes
};

inline void PrintTo(const Run& run, std::ostream* os) { *os << run.name; }

inline std::vector<Run> Runs()
{
    std::vector<Run> runs = {
#ifndef VXLRCV_SETUP_BUILD
        {"InitRcv", [] { InitRcv(nullptr, 2258); }, [] {
             auto b = Detection();
             b.push_back(252);
             return b;
         }()},
        {"TestPcVersion", [] { EXPECT_EQ(TestPcVersion(), 1); }, Detection()},
        {"Tuner", [] { Tuner(); }, {252}},
#else
        {"TestPcVersion", [] {
             CardSettings s = {};
             s.port = kBase;
             s.irq = 10;
             s.magazine = 1;
             EXPECT_EQ(TestPcVersion(&s), 1);
         },
         Detection()},
        {"Tuner", [] { Tuner(kBase + 1, 40); }, {252}},
#endif
        {"CtrlIntr", [] {
             CtrlIntr(0);
             CtrlIntr(1);
         },
         {18, 0, 18, 255}},
        {"RetrieveCard", [] { RetrieveCard(); }, {17, 0, 18, 0, 9, 0, 20, 7, 39, 3, 2}},
    };
    return runs;
}

struct Outcome {
    std::vector<uint8_t> written, taken;
    sim::VirtualCard card;
};

// The library as a start-up at 736, line 10, magazine 1, channel 40 leaves
// it (the driver installed), then `run` until 14 bytes are written.
inline void Drive(const Run& run, const std::set<int>& stalls, Outcome* out)
{
    faults::StartedLibrary();
    sim::CardConfig config;
    config.base = kBase;
    config.version = 0x21;
    config.features = 2;
    out->card = sim::VirtualCard(config);
    out->card.SetLogging(false);
    BusyCard busy(&out->card, stalls);
    SetPortHandler(&busy);
    while (busy.written.size() < 14)
        run.call();
    SetPortHandler(nullptr);
    out->written = busy.written;
    out->taken = busy.taken;
}

struct StallCase {
    const char* name;
    std::set<int> stalls;
};

inline std::vector<StallCase> StallCases()
{
    return {{"None", {}}, {"At4", {4}}, {"At8", {8}}, {"At12", {12}}, {"At4And8And12", {4, 8, 12}}};
}

inline void CheckRun(const Run& run)
{
    WindowsDirectory windows; // no configuration file: InitRcv's defaults
    for (const StallCase& c : StallCases()) {
        Outcome out;
        Drive(run, c.stalls, &out);
        // Every round writes its whole sequence, stalled or not.
        std::vector<uint8_t> expected;
        while (expected.size() < out.written.size())
            expected.insert(expected.end(), run.bytes.begin(), run.bytes.end());
        EXPECT_EQ(out.written, expected) << run.name << " " << c.name;
        std::vector<uint8_t> reaching;
        for (size_t i = 0; i < expected.size(); ++i)
            if (!c.stalls.count(int(i))) // byte i + 1 follows byte i: lost when byte i stalled
                reaching.push_back(expected[i]);
        EXPECT_EQ(out.taken, reaching) << run.name << " " << c.name;
    }
}

} // namespace stall

#endif
