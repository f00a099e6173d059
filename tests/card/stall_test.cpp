// Application build: stalls of a slow card in every export that sends command
// bytes; long stalls during the card set-up.
#include "receiver/card/detect.h"
#include "tests/card/stall.h"

namespace {

class OneStall : public ::testing::TestWithParam<stall::Run> {};

TEST_P(OneStall, CostsAByteOnlyBeforeTheCardHasAnsweredInTheCall) { stall::CheckRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Exports, OneStall, ::testing::ValuesIn(stall::Runs()),
                         [](const ::testing::TestParamInfo<stall::Run>& info) {
                             return std::string(info.param.name);
                         });

class LongStall : public ::testing::TestWithParam<stall::Run> {};

TEST_P(LongStall, DuringTheSetUpLosesNothing) { stall::CheckLongStalls(GetParam()); }

TEST_P(LongStall, PastEightWaitsEndsTheWaitsOfTheCall) { stall::CheckStallNotRecovered(GetParam()); }

TEST_P(LongStall, SilentFromTheThirdQueryIsReportedCutShortAndBounded)
{
    stall::CheckSilentFromTheThirdQuery(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Exports, LongStall, ::testing::ValuesIn(stall::SetUpRuns()),
                         [](const ::testing::TestParamInfo<stall::Run>& info) {
                             return std::string(info.param.name);
                         });

TEST(TuningQuery, UnansweredAfterACompleteSetUpReportsTheStartUpCutShort)
{
    stall::CheckTuningQueryUnanswered(stall::Runs()[0]);
}

// A stall on command 9 of the decoder programming, just past one wait:
// nothing is lost, both switches reach the card.
TEST(OneStallOnTheDecoderCommand, LeavesTheCardInInterruptOperation)
{
    WindowsDirectory windows;
    stall::Outcome out;
    stall::Drive(stall::Runs()[1], {4}, &out);
    EXPECT_EQ(+CardRoom.InterruptOperation, 1);
    EXPECT_TRUE(out.card.InterruptOperation());
    EXPECT_TRUE(out.card.InterruptRequests());
}

} // namespace
