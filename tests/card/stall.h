// Stalls of a slow card, with the controller of busy_card.h, for the build
// the including test is linked against. A card that has answered in the
// call is waited for: a stall after that loses nothing. In the set-up the
// card's kind is its first answer, so a stall at any of its bytes, the
// queries included, is waited out. A stall that starts with a call's first
// command byte, before the card has answered anything in the call, costs
// the byte written right after it.
#ifndef VXL_TESTS_CARD_STALL_H
#define VXL_TESTS_CARD_STALL_H

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "include/vxlrcv.h"
#include "platform/host/driver_host.h"
#include "platform/host/port_io_host.h"
#include "receiver/card/detect.h"
#include "receiver/config/config_state.h"
#include "tests/card/fault_table.h"
#include "tests/card/busy_card.h"
#include "tests/config/profile_dir.h"
#include "tests/support/fault_cards.h"

namespace stall {

constexpr uint16_t kBase = 736;

// The bytes each export writes to DataRegister on a card of kind 202,
// version 0x21, features 2 (interrupt operation), magazine 1, from the
// protocol: the three queries, the decoder programming with its closing 0,
// the two switches; the tuner-type query; the request switch; the idle
// programming after both switches off.
inline std::vector<uint8_t> Detection() { return {254, 253, 252, 9, 0, 4, 7, 39, 3, 1, 0, 17, 255, 18, 255}; }

// Bytes (counted from 1 over every byte written) lost for each stall case
// of StallCases(); a case not listed loses nothing. Worked out by hand from
// the bytes of one round: a stall at a command byte after an answered query
// or command of the same call loses nothing; a stall at the first command
// byte of a call (17 of RetrieveCard, 18 of CtrlIntr(0)) loses the byte
// after it; a stalled query times out and the next round's query byte,
// written while the card is still busy, is lost.
using LostBytes = std::map<std::string, std::set<int>>;

struct Run {
    const char* name;
    // One round; rounds repeat until 14 bytes are written. A set-up returns
    // its detection value (InitRcv's result, offset 26 of the record).
    std::function<int32_t()> call;
    std::vector<uint8_t> bytes; // what one round writes
    LostBytes lost;
    bool setUp;                 // the card set-up: one round writes it all
};

inline void PrintTo(const Run& run, std::ostream* os) { *os << run.name; }

// One query a round: each stalled query loses the next round's.
inline LostBytes TunerLost()
{
    return {{"At4", {5}}, {"At8", {9}}, {"At12", {13}}, {"At4And8And12", {5, 9, 13}}, {"At5", {6}}};
}

inline std::vector<Run> Runs()
{
    std::vector<Run> runs = {
#ifndef VXLRCV_SETUP_BUILD
        {"InitRcv", [] { return InitRcv(nullptr, 2258); }, [] {
             auto b = Detection();
             b.push_back(252);
             return b;
         }(), {}, true},
        {"TestPcVersion", [] {
             EXPECT_EQ(TestPcVersion(), 1);
             return ConfigRoom.Settings.reserved;
         },
         Detection(), {}, true},
        {"Tuner", [] { return Tuner(); }, {252}, TunerLost(), false},
#else
        {"TestPcVersion", [] {
             CardSettings s = {};
             s.port = kBase;
             s.irq = 10;
             s.magazine = 1;
             EXPECT_EQ(TestPcVersion(&s), 1);
             return s.reserved;
         },
         Detection(), {}, true},
        {"Tuner", [] { return Tuner(kBase + 1, 40); }, {252}, TunerLost(), false},
#endif
        {"CtrlIntr", [] {
             CtrlIntr(0);
             return CtrlIntr(1);
         },
         // 18 0 | 18 255 per round: bytes 4, 8, 12 are the second of a call
         {18, 0, 18, 255}, {{"At5", {6}}}, false},
        // 11 a round: byte 12 is the next round's first, 17
        {"RetrieveCard", [] { return RetrieveCard(); }, {17, 0, 18, 0, 9, 0, 20, 7, 39, 3, 2},
         {{"At12", {13}}, {"At4And8And12", {13}}}, false},
    };
    return runs;
}

// The runs that stall during a card set-up (InitRcv, TestPcVersion).
inline std::vector<Run> SetUpRuns()
{
    std::vector<Run> runs;
    for (const Run& run : Runs())
        if (run.setUp)
            runs.push_back(run);
    return runs;
}

struct Outcome {
    std::vector<uint8_t> written, taken;
    sim::VirtualCard card;
    long operations = 0; // port operations of all the rounds
    int32_t detection = -1; // what the last round returned
};

// The library as a start-up at 736, line 10, magazine 1, channel 40 leaves
// it (the driver installed), then `run` until 14 bytes are written, on a
// card that stalls `stallReads` status reads before each byte of `stalls`.
inline void Drive(const Run& run, const std::set<int>& stalls, Outcome* out,
                  int stallReads = BusyCard::kStallReads)
{
    faults::StartedLibrary();
    sim::CardConfig config;
    config.base = kBase;
    config.version = 0x21;
    config.features = 2;
    out->card = sim::VirtualCard(config);
    out->card.SetLogging(false);
    BusyCard busy(&out->card, stalls, stallReads);
    faults::CountingPort counter(&busy);
    SetPortHandler(&counter);
    while (busy.written.size() < 14)
        out->detection = run.call();
    SetPortHandler(nullptr);
    out->written = busy.written;
    out->taken = busy.taken;
    out->operations = counter.operations;
}

struct StallCase {
    std::string name;
    std::set<int> stalls;
};

inline std::vector<StallCase> StallCases()
{
    return {{"None", {}}, {"At4", {4}}, {"At5", {5}}, {"At8", {8}}, {"At12", {12}}, {"At4And8And12", {4, 8, 12}}};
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
        const auto lost = run.lost.find(c.name);
        std::vector<uint8_t> reaching;
        for (size_t i = 0; i < expected.size(); ++i)
            if (lost == run.lost.end() || !lost->second.count(int(i + 1)))
                reaching.push_back(expected[i]);
        EXPECT_EQ(out.taken, reaching) << run.name << " " << c.name;
    }
}

// The card's state after the whole set-up reached it: the receiving
// decoder programming for magazine 1 with its closing command, both
// interrupt switches on.
inline void ExpectSetUpComplete(const Outcome& out, const std::string& what)
{
    const std::array<uint8_t, 6> receiving = {0, 4, 7, 39, 3, 1};
    EXPECT_EQ(out.card.DecoderProgrammings(), 1) << what;
    EXPECT_EQ(out.card.Decoder().parameters, receiving) << what;
    EXPECT_EQ(out.card.ClosingCommands(), 1) << what;
    EXPECT_TRUE(out.card.InterruptOperation()) << what;
    EXPECT_TRUE(out.card.InterruptRequests()) << what;
    EXPECT_EQ(+CardRoom.InterruptOperation, 1) << what;
    EXPECT_EQ(out.detection, VXL_CARD_KIND_CA) << what;
}

// Port operations of the set-up on this card without a stall, counted from
// the protocol: the kind (upper window, status, data); three queries of a
// discarded status read, the write, a reply wait of 4 reads (3 busy, then
// the bit) and the reply read; the control write; 12 command bytes of a
// write and an accept wait of 4 reads. A stall of n reads makes its byte's
// wait n + 1 reads instead of 4.
constexpr long kSetUpOperations = 3 + 3 * (1 + 1 + 4 + 1) + 1 + 12 * (1 + 4);
// InitRcv adds the tuner: the query, then the two-wire message on the tuner
// lines (start 4, five bytes of 8 bits of 3 writes and 2, stop 4).
constexpr long kTunerOperations = (1 + 1 + 4 + 1) + (4 + 5 * (8 * 3 + 2) + 4);

// Stalls during the set-up of 30,005 reads (one wait and a little), 70,005
// (two waits and a little) and 200,005 (six and a little), at every byte of
// the set-up (the queries, the decoder programming, the switches; InitRcv's
// tuner-type query), at two of its command bytes and at all three queries:
// every byte reaches the card in order, and it ends set up for interrupt
// operation, its set-up reported complete.
inline std::vector<StallCase> SetUpStalls(const Run& run)
{
    std::vector<StallCase> cases;
    for (int at = 1; at <= int(run.bytes.size()); ++at)
        cases.push_back({"At" + std::to_string(at), {at}});
    cases.push_back({"At4And12", {4, 12}});
    cases.push_back({"AtEveryQuery", {1, 2, 3}});
    return cases;
}

inline void CheckLongStalls(const Run& run)
{
    WindowsDirectory windows;
    for (int stallReads : {30005, 70005, 200005}) {
        for (const StallCase& c : SetUpStalls(run)) {
            const std::string what = std::string(run.name) + " " + c.name + " " + std::to_string(stallReads);
            Outcome out;
            Drive(run, c.stalls, &out, stallReads);
            EXPECT_EQ(out.written, run.bytes) << what;
            EXPECT_EQ(out.taken, run.bytes) << what;
            ExpectSetUpComplete(out, what);
            const long stalls = long(c.stalls.size());
            const long expected = kSetUpOperations + stalls * ((stallReads + 1) - 4) +
                                  (run.bytes.size() > Detection().size() ? kTunerOperations : 0);
            EXPECT_EQ(out.operations, expected) << what;
        }
    }
}

// A stall longer than the eight waits a byte gets (300,005 reads at the
// decoder command 9): the card counts as stopped, the set-up's other 11
// command bytes are written without waits and lost, the call ends bounded.
// Counted by hand: the kind, three queries, the control write, command 9
// with its 8 * 30,000 reads, 11 writes; InitRcv's tuner query then goes
// unwaited too (the discarded read, the write) and the three-wire message
// follows (41 writes).
inline void CheckStallNotRecovered(const Run& run)
{
    WindowsDirectory windows;
    Outcome out;
    Drive(run, {4}, &out, 300005);
    EXPECT_EQ(out.written, run.bytes);
    EXPECT_EQ(out.taken, std::vector<uint8_t>({254, 253, 252}));
    EXPECT_FALSE(out.card.InterruptOperation());
    EXPECT_FALSE(out.card.InterruptRequests());
    EXPECT_EQ(out.detection, VXL_INIT_SETUP_INCOMPLETE);
    const long setUp = 3 + 3 * 7 + 1 + (1 + 8 * 30000) + 11;
    EXPECT_EQ(out.operations, run.bytes.size() > Detection().size() ? setUp + 1 + 1 + 41 : setUp);
}

// A card that answers two queries and never the third (it stops at the
// tuner-type query): the query gets its eight waits; the card may merely
// lack it, so command 9 gets one more wait; that second time-out in a row
// ends the call's waits, and the rest is written unwaited. The set-up is
// reported cut short. Counted by hand: the kind, two queries of 7, the
// third of the discarded read, the write and 8 * 30,000 reads, the control
// write, command 9 with 30,000 reads, 11 writes; InitRcv's tuner query is
// then the discarded read and the write, and the three-wire word follows.
// About 0.27 s of ISA time: the setup program's settings change, which runs
// TestPcVersion, stays well within a second on such a card.
inline void CheckSilentFromTheThirdQuery(const Run& run)
{
    WindowsDirectory windows;
    Outcome out;
    Drive(run, {3}, &out, BusyCard::kForever);
    EXPECT_EQ(out.written, run.bytes);
    EXPECT_EQ(out.taken, std::vector<uint8_t>({254, 253}));
    EXPECT_EQ(out.detection, VXL_INIT_SETUP_INCOMPLETE);
    const long setUp = 3 + 2 * 7 + (1 + 1 + 8 * 30000) + 1 + (1 + 30000) + 11;
    EXPECT_EQ(setUp, 270032);
    EXPECT_EQ(out.operations, run.bytes.size() > Detection().size() ? setUp + 1 + 1 + 41 : setUp);
}

// InitRcv on a card that takes its whole set-up and then never answers the
// tuning's query: eight waits, the three-wire word, and the start-up
// reported cut short, as the tuner the card has may not be that one.
inline void CheckTuningQueryUnanswered(const Run& run)
{
    WindowsDirectory windows;
    Outcome out;
    Drive(run, {int(Detection().size()) + 1}, &out, BusyCard::kForever);
    EXPECT_EQ(out.written, run.bytes);
    EXPECT_EQ(out.taken, Detection());
    EXPECT_TRUE(out.card.InterruptOperation());
    EXPECT_EQ(out.detection, VXL_INIT_SETUP_INCOMPLETE);
    EXPECT_EQ(out.operations, kSetUpOperations + (1 + 1 + 8 * 30000) + 41);
}

} // namespace stall

#endif
