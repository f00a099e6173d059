// Application build: one stall of a slow card costs the byte written right
// after it and nothing more, in every export that sends command bytes.
#include "tests/card/stall.h"

namespace {

class OneStall : public ::testing::TestWithParam<stall::Run> {};

TEST_P(OneStall, CostsOnlyTheByteWrittenRightAfterIt) { stall::CheckRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Exports, OneStall, ::testing::ValuesIn(stall::Runs()),
                         [](const ::testing::TestParamInfo<stall::Run>& info) {
                             return std::string(info.param.name);
                         });

// The case of the report: a stall on command 9 of the decoder programming.
// Only its parameter 0 is lost; both switches still reach the card.
TEST(OneStallOnTheDecoderCommand, LeavesTheCardInInterruptOperation)
{
    WindowsDirectory windows;
    stall::Outcome out;
    stall::Drive(stall::Runs()[1], {4}, &out);
    EXPECT_EQ(+Lib.InterruptOperation, 1);
    EXPECT_TRUE(out.card.InterruptOperation());
    EXPECT_TRUE(out.card.InterruptRequests());
}

} // namespace
