// Setup build under faulty cards: the bounds of every export and the ports
// outside the card's windows.
#include "tests/card/fault_table.h"

namespace {

using faults::FaultTable;

TEST_P(FaultTable, EveryExportKeepsItsBounds) { faults::RunFaultRow(GetParam(), "Tavcon6"); }

INSTANTIATE_TEST_SUITE_P(Cards, FaultTable, ::testing::ValuesIn(faults::Cases()),
                         [](const ::testing::TestParamInfo<faults::FaultCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
