// Setup build: one stall of a slow card costs the byte written right after
// it and nothing more, in every export that sends command bytes.
#include "tests/card/stall.h"

namespace {

class OneStall : public ::testing::TestWithParam<stall::Run> {};

TEST_P(OneStall, CostsOnlyTheByteWrittenRightAfterIt) { stall::CheckRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Exports, OneStall, ::testing::ValuesIn(stall::Runs()),
                         [](const ::testing::TestParamInfo<stall::Run>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
