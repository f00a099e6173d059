// Setup build: stalls of a slow card in every export that sends command
// bytes; long stalls during the card set-up.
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

} // namespace
