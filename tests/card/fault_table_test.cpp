// Application build under faulty cards: the bounds of every export, a few
// counts worked out by hand, and the ports outside the card's windows.
#include "tests/card/fault_table.h"

namespace {

using faults::FaultTable;
using faults::Kind;

TEST_P(FaultTable, EveryExportKeepsItsBounds) { faults::RunFaultRow(GetParam(), "VxlRcv"); }

INSTANTIATE_TEST_SUITE_P(Cards, FaultTable, ::testing::ValuesIn(faults::Cases()),
                         [](const ::testing::TestParamInfo<faults::FaultCase>& info) {
                             return std::string(info.param.name);
                         });

struct ExactCase {
    Kind kind;
    const char* call;
    long operations;
};

// Counted from the protocol: a status query is its write, the reply wait and
// one data read; a wait that times out is 30000 reads; a packet read with
// every bit at once is the write, one accept read and 41 times (status,
// data); after two untaken command bytes in a row, before the card has
// answered anything in the call, a call writes without waiting.
TEST(FaultCounts, WorkedOutByHand)
{
    WindowsDirectory windows;
    const ExactCase cases[] = {
        {Kind::Dead, "ReceiveInfo", 1 + 30000},                // the reply never comes: no packet read
        {Kind::StatusLow, "ReceiveInfo", 1 + 30000},
        {Kind::NeverReplies, "ReceiveInfo", 1 + 30000},
        {Kind::NeverAccepts, "ReceiveInfo", 3 + 1 + 30000},    // status 0, then command 2 is never taken
        {Kind::Empty, "ReceiveInfo", 3 + 2},                   // 0xFF: end of data, the closing command
        {Kind::Flood, "ReceiveInfo", 200 * (3 + 2 + 41 * 2)},  // stops with StagingBuffer full
        {Kind::Late, "ReceiveInfo", 2000000},                  // the call's budget
        {Kind::Dead, "TestPcVersion", 3},                      // upper window, status, data: no kind
        {Kind::Empty, "TestPcVersion", 3},
        // kind, three queries of 1 + 1 + 29999 + 1, control write, 12 bytes of 1 + 29999
        {Kind::Late, "TestPcVersion", 3 + 3 * 30002 + 1 + 12 * 30000},
        {Kind::NeverAccepts, "CtrlIntr(0)", 2 * (1 + 30000)},  // 18 and 0, each with its wait
        {Kind::Dead, "CtrlIntr(0)", 2 * (1 + 30000)},
        // 17 and 0 with their waits, then 18, 0, the control write and the 7 decoder bytes unwaited
        {Kind::NeverAccepts, "RetrieveCard", 2 * (1 + 30000) + 2 + 1 + 7},
        // kind; three answered queries of 4; the control write; 9 waited for
        // eight times, as the queries have been answered (the card may be
        // stalling); 0, 4, 7, 39, 3, 1, 0, 17, 255, 18, 255 unwaited
        {Kind::NeverAccepts, "TestPcVersion", 3 + 3 * 4 + 1 + (1 + 8 * 30000) + 11},
        // the same, then Tuner: the card has stopped, so its query is the
        // discarded read and the write, unwaited and without a reply, and the
        // three-wire word follows (41 writes)
        {Kind::NeverAccepts, "InitRcv", 3 + 3 * 4 + 1 + (1 + 8 * 30000) + 11 + 2 + 41},
        // The slow card takes a byte 3 status reads after it is written: a
        // query is the discarded read, the write, 3 + 1 reads and the reply,
        // a command byte the write and 3 + 1 reads. Stalled at command 9: its
        // wait is 70,005 + 1 reads. Kind, queries, control write, 12 bytes.
        {Kind::StallsOnce, "TestPcVersion", 3 + 3 * 7 + 1 + 11 * 5 + (1 + 70006)},
        {Kind::StallsOnce, "InitRcv", 3 + 3 * 7 + 1 + 11 * 5 + (1 + 70006) + 7 + (4 + 5 * (8 * 3 + 2) + 4)},
        // 17, 0, 18, 0 taken, then the control write and 9; stalled at 0 (the
        // 4th byte), the rest as usual
        {Kind::StallsOnce, "RetrieveCard", 3 * 5 + (1 + 70006) + 1 + 7 * 5},
        // Dies at the decoder's mode byte (the 6th): eight waits, then the
        // other 9 bytes unwaited; InitRcv's tuner query is written unwaited
        // (the card has stopped), and the three-wire message follows (41 writes)
        {Kind::Dies, "TestPcVersion", 3 + 3 * 7 + 1 + 2 * 5 + (1 + 8 * 30000) + 9},
        {Kind::Dies, "InitRcv", 3 + 3 * 7 + 1 + 2 * 5 + (1 + 8 * 30000) + 9 + 2 + 41},
        // 17, 0, 18, 0, the control write, 9; dies at its 0
        {Kind::Dies, "RetrieveCard", 4 * 5 + 1 + 5 + (1 + 8 * 30000) + 5},
    };
    for (const ExactCase& c : cases) {
        int matched = 0;
        for (const faults::ExportCall& e : faults::Exports()) {
            if (std::string(e.name) != c.call)
                continue;
            ++matched;
            std::vector<uint16_t> outside;
            EXPECT_EQ(faults::Measure(c.kind, e, &outside), c.operations)
                << c.call << " on case " << int(c.kind);
        }
        // A row whose call names no export would check nothing.
        EXPECT_EQ(matched, 1) << "the row for " << c.call << " on case " << int(c.kind) << " matches "
                              << matched << " exports";
    }
}

} // namespace

namespace {

// The budget belongs to one call: a second call on a card that answers too
// late for every wait gets the whole budget again, not what the first left
// (which was nothing), and spends exactly that.
TEST(FaultCounts, EachCallStartsWithAFreshBudget)
{
    WindowsDirectory windows;
    faults::StartedLibrary();
    faults::FaultRig rig(Kind::Late);
    SetPortHandler(&rig.Port());
    ReceiveInfo();
    const long first = rig.Port().operations;
    ReceiveInfo();
    const long second = rig.Port().operations - first;
    SetPortHandler(nullptr);
    EXPECT_EQ(first, faults::kCallBudget);
    EXPECT_EQ(second, faults::kCallBudget);
}

} // namespace
