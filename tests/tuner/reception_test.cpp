// The library's tuning and the virtual receiver together: after Tuner the
// card's tuner is set to the channel, and the station there is received.
#include <gtest/gtest.h>

#include "include/vxlrcv.h"
#include "platform/host/port_io_host.h"
#include "receiver/config/config_state.h"
#include "receiver/dll/library_state.h"
#include "sim/virtual_rig.h"

namespace {

class Reception : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ResetLibraryState(); }
    void TearDown() override { SetPortHandler(nullptr); }
};

TEST_P(Reception, TunedChannelIsReceivedAndItsNeighboursAreNot)
{
    sim::RigConfig config = sim::DefaultRigConfig();
    config.card.tunerType = GetParam();
    config.stations.clear();
    for (int channel : {12, 13, 14, 40, 57, 61, 101}) {
        sim::StationEntry entry;
        entry.station = sim::StationConfig{channel, 1, 25.0, 0.0, 1};
        config.stations.push_back(entry);
    }
    sim::VirtualRig rig(config);
    SetPortHandler(&rig.Card());
    ConfigRoom.Settings.port = 736;
    for (size_t i = 0; i < rig.Stations().size(); ++i) {
        ConfigRoom.TvChannel = rig.Stations()[i].Config().channel;
        ASSERT_EQ(Tuner(), 1);
        for (size_t j = 0; j < rig.Stations().size(); ++j)
            EXPECT_EQ(rig.Stations()[j].Receivable(rig.Tuner()), i == j)
                << "tuned " << ConfigRoom.TvChannel << ", station " << rig.Stations()[j].Config().channel;
    }
}

INSTANTIATE_TEST_SUITE_P(TunerKinds, Reception, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "TwoWire" : "ThreeWire"; });

} // namespace
