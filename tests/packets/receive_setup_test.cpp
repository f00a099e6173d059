// The setup build's packet path: a short stream through ReceiveInfo.
#include <gtest/gtest.h>

#include "receiver/config/config_state.h"
#include "sim/broadcast/encoder.h"
#include "tests/packets/staging.h"
#include "tests/support/library_fixture.h"

namespace {

class SetupReceiveTest : public LibraryTest {};

TEST_F(SetupReceiveTest, TheRegisteredItemsOfTheSetupProgramAreDelivered)
{
    ConfigRoom.Settings.port = base();
    for (auto [n, c] : {std::pair{2, 1}, {3, 1}, {18, 2}, {19, 2}})
        RegisterInfo(n, c);
    card.QueuePacket(sim::EncodeRecord(Spec(18, 2, "sh index")));
    card.QueuePacket(sim::EncodeRecord(Spec(18 * 16 + 3, 3, "sub")));
    card.QueuePacket(sim::EncodeRecord(Spec(3, 1, "sz index")));
    ASSERT_EQ(ReceiveInfo(), 2);
    InfoRecord r{};
    ASSERT_EQ(DataAcquisition(0, &r), 1);
    EXPECT_EQ(PayloadOf(r), "sh index");
    ASSERT_EQ(DataAcquisition(1, &r), 1);
    EXPECT_EQ(PayloadOf(r), "sz index");
    EXPECT_EQ(card.ClosingCommands(), 1);
    int32_t packets = 0, decoded = 0;
    TestResult(&packets, &decoded);
    EXPECT_EQ(packets, 3);
    EXPECT_EQ(decoded, 3);
}

} // namespace
