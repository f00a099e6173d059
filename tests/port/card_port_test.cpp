// The handshakes of the card port, against the virtual card. Expected
// sequences and counts are worked out from the protocol by hand.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "include/vxlrcv.h"
#include "receiver/config/config_state.h"
#include "receiver/port/card_port.h"
#include "tests/support/library_fixture.h"

namespace {

using sim::Access;
using sim::PortAccess;

class CardPortTest : public LibraryTest {
protected:
    size_t StatusReads() const { return card.Count(Access::In, 2); }
    size_t DataReads() const { return card.Count(Access::In, 0); }
    PortAccess In(uint16_t off, uint8_t v) const { return {Access::In, uint16_t(base() + off), v}; }
    PortAccess Out(uint16_t off, uint8_t v) const { return {Access::Out, uint16_t(base() + off), v}; }
};

TEST_F(CardPortTest, CommandAndWaitWritesThenPollsUntilAccepted)
{
    CommandAndWait(base(), 0x11);
    std::vector<PortAccess> expected = {Out(0, 0x11), In(2, 0x80)};
    EXPECT_EQ(card.Log(), expected);
}

struct AcceptCase {
    int delay;
    size_t reads;
};

class CommandAndWaitDelay : public CardPortTest, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(CommandAndWaitDelay, PollsUntilTheBitOrTheLimit)
{
    card.Config().acceptDelay = GetParam().delay;
    CommandAndWait(base(), 9);
    EXPECT_EQ(StatusReads(), GetParam().reads);
    EXPECT_EQ(DataReads(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Delays, CommandAndWaitDelay,
                         ::testing::Values(AcceptCase{0, 1}, AcceptCase{5, 6}, AcceptCase{29998, 29999},
                                           AcceptCase{29999, 30000}, AcceptCase{sim::kNever, 30000}));

TEST_F(CardPortTest, ByteNeverAcceptedCostsTheLimitAndTheNextByteIsWrittenAnyway)
{
    card.Config().acceptDelay = sim::kNever;
    CommandAndWait(base(), 18);
    CommandAndWait(base(), 255);
    const auto& log = card.Log();
    ASSERT_EQ(log.size(), 2u + 2u * 30000u);
    EXPECT_EQ(log[0], Out(0, 18));
    for (size_t i = 1; i <= 30000; ++i)
        ASSERT_EQ(log[i], In(2, 0x00)) << i;
    EXPECT_EQ(log[30001], Out(0, 255));
}

// Within one export call: accept delay per byte (the status reads that show
// AcceptBit clear after the byte is written, or never), and the status reads
// the call makes in all. A delay of d is seen on read d + 1; a wait ends
// after 30,000 reads, and a card that has answered in the call gets eight
// waits (240,000 reads) per byte.
struct SkipCase {
    const char* name;
    std::vector<int> delays;
    size_t statusReads;
};

class WaitsWithinACall : public CardPortTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(WaitsWithinACall, FollowWhetherTheCardHasAnswered)
{
    PortCall call;
    for (int delay : GetParam().delays) {
        card.Config().acceptDelay = delay;
        CommandAndWait(base(), 18);
    }
    EXPECT_EQ(StatusReads(), GetParam().statusReads);
    EXPECT_EQ(card.DataWrites().size(), GetParam().delays.size());
}

constexpr int kNever = sim::kNever;

INSTANTIATE_TEST_SUITE_P(
    Cards, WaitsWithinACall,
    ::testing::Values(
        // Nothing answered yet: one wait per byte, two time-outs in a row end the waits.
        SkipCase{"FirstByteUntakenThenEveryByteWaited", {kNever, 0, 0, 0}, 30000 + 3},
        SkipCase{"NeverAccepting", {kNever, kNever, kNever, kNever}, 2 * 30000},
        SkipCase{"TwoInARowBeforeAnyAnswer", {kNever, kNever, 0, 0}, 2 * 30000},
        // Answered once: a stall is waited out, the bytes after it waited as usual.
        SkipCase{"StallPastOneWait", {0, 40000, 0, 0}, 1 + 40001 + 1 + 1},
        SkipCase{"LongStallsApart", {0, 70000, 0, 200000, 0}, 1 + 70001 + 1 + 200001 + 1},
        SkipCase{"StallSeenOnTheLastReadButOne", {0, 239998, 0, 0}, 1 + 239999 + 1 + 1},
        // ...until eight waits have timed out: stopped, the rest written unwaited.
        SkipCase{"StallSeenOnTheLastRead", {0, 239999, 0, 0}, 1 + 240000},
        SkipCase{"StopsAfterAnAnswer", {0, kNever, 0, 0}, 1 + 240000},
        SkipCase{"UntakenFirstThenAnsweredThenStops", {kNever, 0, kNever, 0}, 30000 + 1 + 240000},
        // A bit first seen on a wait's 30,000th read is a time-out, not an
        // answer: the stall after it gets one wait, and the two time-outs
        // in a row end the waits.
        SkipCase{"BitOnTheLastReadIsNoAnswer", {29999, 70000, 0}, 30000 + 30000}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

// A query's reply is an answer too: the set-up's first command after the
// three queries is waited out.
TEST_F(CardPortTest, AnAnsweredQueryMakesTheNextStallWaitedOut)
{
    card.Config().version = 5;
    PortCall call;
    EXPECT_EQ(QueryCard(base(), 254), 5);
    card.Config().acceptDelay = 70000;
    CommandAndWait(base(), 9);
    EXPECT_EQ(StatusReads(), 2u + 70001u);
}

// Within a call where the card has answered, a reply that stalls is waited
// for again, as a command byte is: up to eight waits.
struct ReplyStallCase {
    const char* name;
    int delay;          // status reads before the reply shows
    int32_t result;
    size_t statusReads; // the query's, the discarded read included
};

void PrintTo(const ReplyStallCase& c, std::ostream* os) { *os << c.name; }

class ReplyStallAfterAnAnswer : public CardPortTest, public ::testing::WithParamInterface<ReplyStallCase> {};

TEST_P(ReplyStallAfterAnAnswer, IsWaitedOutUpToEightWaits)
{
    card.Config().version = 5;
    card.Config().features = 3;
    PortCall call;
    ASSERT_EQ(QueryCard(base(), 254), 5);
    card.ClearLog();
    card.Config().replyDelay = GetParam().delay;
    EXPECT_EQ(QueryCard(base(), 253), GetParam().result);
    EXPECT_EQ(StatusReads(), GetParam().statusReads);
    EXPECT_EQ(DataReads(), GetParam().result < 0 ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Delays, ReplyStallAfterAnAnswer,
    ::testing::Values(ReplyStallCase{"AtOnce", 0, 3, 1 + 1},
                      // on the 30,000th read: the first wait times out, the second sees it at once
                      ReplyStallCase{"OnTheLastReadOfOneWait", 29999, 3, 1 + 30001},
                      ReplyStallCase{"PastTwoWaits", 70004, 3, 1 + 70005},
                      ReplyStallCase{"OnTheLastReadButOneOfEight", 239998, 3, 1 + 239999},
                      ReplyStallCase{"OnTheLastRead", 239999, -1, 1 + 240000},
                      ReplyStallCase{"Never", kNever, -1, 1 + 240000}),
    [](const ::testing::TestParamInfo<ReplyStallCase>& info) { return std::string(info.param.name); });

// A card that has answered and then leaves one query unanswered through
// its eight waits may lack that query: the next handshake is waited for as
// on a card that has not answered, once.
TEST_F(CardPortTest, AQueryUnansweredThroughItsWaitsLeavesOneWaitForTheNext)
{
    card.Config().version = 5;
    PortCall call;
    ASSERT_EQ(QueryCard(base(), 254), 5);
    card.Config().replyDelay = kNever;
    EXPECT_EQ(QueryCard(base(), 253), -1);
    card.ClearLog();
    card.Config().replyDelay = 0;
    EXPECT_EQ(QueryCard(base(), 252), 1); // answered: waited for as usual
    card.Config().acceptDelay = 70000;
    card.ClearLog();
    CommandAndWait(base(), 9); // answered again: the stall is waited out
    EXPECT_EQ(StatusReads(), 70001u);
}

TEST_F(CardPortTest, AQueryUnansweredThroughItsWaitsCountsAsOneTimeOutInARow)
{
    card.Config().version = 5;
    PortCall call;
    ASSERT_EQ(QueryCard(base(), 254), 5);
    card.Config().replyDelay = kNever;
    EXPECT_EQ(QueryCard(base(), 253), -1);
    card.Config().acceptDelay = kNever;
    card.ClearLog();
    CommandAndWait(base(), 9);  // one wait: the second time-out in a row
    CommandAndWait(base(), 0);  // the call's waits have ended
    EXPECT_EQ(QueryCard(base(), 252), -1);
    EXPECT_EQ(StatusReads(), 30000u + 1u); // the query's discarded read, no wait
    EXPECT_TRUE(CallWaitsEnded());
}

// A reply first seen on the 30,000th read, in a call where the card has not
// answered yet: a time-out, and no answer, so a stall after it gets one wait.
TEST_F(CardPortTest, AReplySeenOnlyOnTheLastReadOfAWaitIsNoAnswer)
{
    card.Config().version = 5;
    card.Config().replyDelay = 29999;
    PortCall call;
    EXPECT_EQ(QueryCard(base(), 254), -1);
    card.Config().acceptDelay = 70000;
    card.ClearLog();
    CommandAndWait(base(), 9);
    EXPECT_EQ(StatusReads(), 30000u);
}

// The drain's status query answered on its first status read (the fast
// way) is an answer: the closing command after it is waited out through a
// stall, so the next call's first byte does not meet a busy card.
TEST_F(CardPortTest, AStatusReplyOnItsFirstReadIsAnAnswer)
{
    card.Config().endStatus = sim::kEndWithClose;
    card.Config().acceptDelay = 40000;
    PortCall call;
    uint8_t packet[41] = {};
    ASSERT_EQ(QueryAndReadPacket(base(), packet), sim::kEndWithClose);
    ASSERT_EQ(StatusReads(), 1u);
    card.ClearLog();
    CommandAndWait(base(), 0);
    EXPECT_EQ(StatusReads(), 40001u);
}

TEST_F(CardPortTest, TheDrainsClosingCommandIntoAStallIsWaitedOut)
{
    card.Config().endStatus = sim::kEndWithClose;
    card.Config().acceptDelay = 40000;
    ConfigRoom.Settings.port = base();
    EXPECT_EQ(ReceiveInfo(), 0);
    // command 1, its reply at once, the status byte; command 0 and its stall
    EXPECT_EQ(card.Log().size(), 3u + 1u + 40001u);
    EXPECT_EQ(card.ClosingCommands(), 1);
}

// A reply the call can no longer read is no reply: with the call's budget
// spent on the read that sees ReplyReadyBit, the query fails and the byte
// stays on the card, where the empty slot's 0xFF would have been taken.
TEST_F(CardPortTest, AReplyTheBudgetLeavesUnreadIsNoReply)
{
    card.Config().version = 0x21;
    PortCall call;
    PortRoom.PortOperations = kCallPortBudget - 3; // the discarded read, the query, one status read
    EXPECT_EQ(QueryCard(base(), 254), -1);
    EXPECT_EQ(DataReads(), 0u);
    EXPECT_EQ(card.PendingReplyBytes(), 1u);
}

// At a base that is not the card's nothing is read either: no reply.
TEST_F(CardPortTest, AQueryAtABaseThatIsNotTheCardsHasNoReply)
{
    for (uint16_t bad : {uint16_t(0x300), uint16_t(0)}) {
        EXPECT_EQ(QueryCard(bad, 254), -1) << bad;
        PortCall call;
        EXPECT_EQ(QueryCard(bad, 254), -1) << bad;
    }
    EXPECT_TRUE(card.Log().empty());
}

TEST_F(CardPortTest, WithoutAnAnswerTheSameStallCostsOneWait)
{
    card.Config().acceptDelay = 70000;
    PortCall call;
    CommandAndWait(base(), 9);
    EXPECT_EQ(StatusReads(), 30000u);
}

TEST_F(CardPortTest, TheNextCallWaitsAgain)
{
    card.Config().acceptDelay = sim::kNever;
    {
        PortCall call;
        for (int i = 0; i < 3; ++i)
            CommandAndWait(base(), 18);
    }
    PortCall next;
    CommandAndWait(base(), 18);
    EXPECT_EQ(StatusReads(), 3u * 30000u);
}

TEST_F(CardPortTest, QueryCardDiscardsOneStatusReadThenWaitsForTheReply)
{
    card.Config().version = 5;
    EXPECT_EQ(QueryCard(base(), 254), 5);
    std::vector<PortAccess> expected = {In(2, 0x80), Out(0, 254), In(2, 0xA0), In(0, 5)};
    EXPECT_EQ(card.Log(), expected);
}

struct QueryCase {
    int delay;       // status reads before ReplyReadyBit shows
    int32_t result;
    size_t statusReads;
    size_t dataReads;
};

class QueryCardDelay : public CardPortTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryCardDelay, TimesOutAtTheLimitEvenWhenTheBitComesOnTheLastRead)
{
    card.Config().features = 3;
    card.Config().replyDelay = GetParam().delay;
    EXPECT_EQ(QueryCard(base(), 253), GetParam().result);
    EXPECT_EQ(StatusReads(), GetParam().statusReads);
    EXPECT_EQ(DataReads(), GetParam().dataReads);
}

INSTANTIATE_TEST_SUITE_P(Delays, QueryCardDelay,
                         ::testing::Values(QueryCase{0, 3, 2, 1}, QueryCase{29998, 3, 1 + 29999, 1},
                                           QueryCase{29999, -1, 1 + 30000, 0},
                                           QueryCase{sim::kNever, -1, 1 + 30000, 0}));

TEST_F(CardPortTest, QueryCardWithoutAnAnswerTimesOut)
{
    card.Config().tunerType = sim::kNever;
    EXPECT_EQ(QueryCard(base(), 252), -1);
    EXPECT_EQ(DataReads(), 0u);
}

TEST_F(CardPortTest, QueryCardReadsStatusExactlyOnceBeforeTheQueryEvenWithAReplyPending)
{
    card.InjectReply(0x77);
    card.Config().version = 9;
    EXPECT_EQ(QueryCard(base(), 254), 9);
    const auto& log = card.Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], In(2, 0xA0)); // the leftover reply shows, and is left alone
    EXPECT_EQ(log[1], Out(0, 254));
}

// The drain's call, QueryAndReadPacket: the status query, then the packet
// read when the status has no end bit.
TEST_F(CardPortTest, StatusTimeOutEndsTheCallWithTheDataRegisterUnread)
{
    card.Config().replyDelay = sim::kNever;
    card.Config().endStatus = sim::kEndQuiet;
    uint8_t got[41] = {};
    EXPECT_EQ(QueryAndReadPacket(base(), got), -1);
    EXPECT_EQ(card.DataWrites(), std::vector<uint8_t>{1}); // no read command
    EXPECT_EQ(StatusReads(), 30000u);
    EXPECT_EQ(DataReads(), 0u);
}

TEST_F(CardPortTest, StatusQueryHasNoStatusReadBeforeItsWriteAndAnEndStatusEndsTheCall)
{
    card.Config().endStatus = sim::kEndQuiet;
    uint8_t got[41] = {};
    EXPECT_EQ(QueryAndReadPacket(base(), got), sim::kEndQuiet);
    std::vector<PortAccess> expected = {Out(0, 1), In(2, 0xA0), In(0, sim::kEndQuiet)};
    EXPECT_EQ(card.Log(), expected);
}

// The virtual card with other delays from the packet read command on: the
// status query before it is answered at once (one status read, one data
// read), so that the read's own waits can be arranged.
class DelaysFromReadCommand final : public PortHandler {
public:
    DelaysFromReadCommand(sim::VirtualCard& card, int acceptDelay, int replyDelay)
        : card_(card), acceptDelay_(acceptDelay), replyDelay_(replyDelay) {}
    void Out(uint16_t port, uint8_t value) override
    {
        if (port == card_.Config().base && value == 2) { // the read command
            card_.Config().acceptDelay = acceptDelay_;
            card_.Config().replyDelay = replyDelay_;
        }
        card_.Out(port, value);
    }
    uint8_t In(uint16_t port) override { return card_.In(port); }

private:
    sim::VirtualCard& card_;
    int acceptDelay_;
    int replyDelay_;
};

class PacketReadTest : public CardPortTest {
protected:
    // QueryAndReadPacket with the read's delays as given.
    int32_t ReadWith(int acceptDelay, int replyDelay, uint8_t* packet)
    {
        DelaysFromReadCommand ports(card, acceptDelay, replyDelay);
        Route(&ports);
        const int32_t got = QueryAndReadPacket(base(), packet);
        Route(&card);
        return got;
    }

private:
    void Route(PortHandler* to)
    {
#if defined(_WIN32)
        SetTrapDevice(to);
#else
        SetPortHandler(to);
#endif
    }
};

TEST_F(PacketReadTest, FetchesFortyOneBytesEachBehindItsOwnWait)
{
    sim::Packet p;
    for (int i = 0; i < 41; ++i)
        p[i] = uint8_t(0xDF - i);
    card.QueuePacket(p);
    uint8_t got[41] = {};
    EXPECT_EQ(ReadWith(0, 2, got), kPacketRead);
    EXPECT_TRUE(std::equal(p.begin(), p.end(), got));
    // After the status query's read: the card counts status reads from the
    // command on, so the accept read is the first of byte 0's three and
    // byte 0 needs two more; each later byte needs three of its own.
    EXPECT_EQ(StatusReads(), 1u + 1u + 2u + 40u * 3u);
    EXPECT_EQ(DataReads(), 1u + 41u);
}

TEST_F(PacketReadTest, RestartsTheCountForEveryByte)
{
    // Each byte just inside the limit: byte 0 shows on the 29999th read
    // after the accept read, every later byte on its wait's 29999th.
    card.QueuePacket(sim::Packet{});
    uint8_t got[41];
    EXPECT_EQ(ReadWith(0, 29998, got), kPacketRead);
    EXPECT_EQ(StatusReads(), 1u + 1u + 29998u + 40u * 29999u);
    EXPECT_EQ(DataReads(), 1u + 41u);
}

struct CutShortCase {
    const char* name;
    int acceptDelay;
    int replyDelay;
    size_t statusReads;
    size_t dataReads;
};

class ReadPacketCutShort : public PacketReadTest, public ::testing::WithParamInterface<CutShortCase> {};

TEST_P(ReadPacketCutShort, StopsAtTheFirstWaitThatTimesOut)
{
    sim::Packet p;
    p.fill(0x11);
    card.QueuePacket(p);
    uint8_t got[41];
    std::fill(std::begin(got), std::end(got), 0x5A);
    EXPECT_EQ(ReadWith(GetParam().acceptDelay, GetParam().replyDelay, got), kPacketCutShort);
    // The status query's status read and data read come first.
    EXPECT_EQ(StatusReads(), 1u + GetParam().statusReads);
    EXPECT_EQ(DataReads(), 1u + GetParam().dataReads);
    for (size_t i = GetParam().dataReads; i < 41; ++i)
        EXPECT_EQ(got[i], 0x5A) << i;
}

// The packet read's status reads counted by hand: the card counts a reply's
// delay from the command on, so the accept read is the first read of byte
// 0's wait.
INSTANTIATE_TEST_SUITE_P(
    Cards, ReadPacketCutShort,
    ::testing::Values(CutShortCase{"NeverAccepts", sim::kNever, 0, 30000, 0},
                      CutShortCase{"NeverReplies", 0, sim::kNever, 1 + 30000, 0},
                      CutShortCase{"SecondByteOnTheLimit", 0, 29999, 1 + 29999 + 30000, 1}),
    [](const ::testing::TestParamInfo<CutShortCase>& info) { return std::string(info.param.name); });

#if defined(_WIN32)
int unwoundCalls = 0;
void CountUnwound() { ++unwoundCalls; }

// The frame's handler as the system calls it while unwinding past the frame
// (a handler further out took an exception): the owner's close runs once,
// nothing is emulated, the search goes on. Either unwinding flag.
TEST(PortFaultFrame, UnwindingClosesTheOwnerAndEmulatesNothing)
{
    for (DWORD flag : {DWORD(EXCEPTION_UNWINDING), DWORD(EXCEPTION_EXIT_UNWIND)}) {
        for (DWORD code : {DWORD(EXCEPTION_ACCESS_VIOLATION), DWORD(EXCEPTION_PRIV_INSTRUCTION)}) {
            volatile int32_t faulted = 0;
            PortFaultFrame frame;
            EnterPortFaultFrame(&frame, &faulted, &CountUnwound);
            LeavePortFaultFrame(&frame); // filled in, but off the chain: called by hand below
            static const uint8_t inDx = kOpInDx;
            EXCEPTION_RECORD record = {};
            record.ExceptionCode = code;
            record.ExceptionFlags = flag;
            CONTEXT cpu = {};
            cpu.Eip = DWORD(uintptr_t(&inDx));
            cpu.Eax = 0x1234;
            unwoundCalls = 0;
            EXPECT_EQ(PortFaultHandler(&record, &frame, &cpu, nullptr), ExceptionContinueSearch);
            EXPECT_EQ(unwoundCalls, 1) << flag << " " << code;
            EXPECT_EQ(cpu.Eip, DWORD(uintptr_t(&inDx)));
            EXPECT_EQ(cpu.Eax, 0x1234u);
            EXPECT_EQ(faulted, 0);
        }
    }
}
#endif

TEST_F(CardPortTest, BothBasePortsReachTheCard)
{
    for (uint16_t b : {uint16_t(480), uint16_t(736)}) {
        card.Config().base = b;
        card.Config().version = 0x42;
        card.Reset();
        EXPECT_EQ(QueryCard(b, 254), 0x42) << b;
        EXPECT_EQ(QueryCard(uint16_t(b == 480 ? 736 : 480), 254), 0xFF) << "no card at the other port";
    }
}

TEST_F(CardPortTest, AnEmptySlotReadsAllOnes)
{
    card.Config().present = false;
    card.Reset();
    EXPECT_EQ(QueryCard(base(), 254), 0xFF); // both handshake bits read as set
    CommandAndWait(base(), 9);
    for (const auto& a : card.Log())
        EXPECT_TRUE(a.dir == Access::Out || a.value == 0xFF);
}

} // namespace
