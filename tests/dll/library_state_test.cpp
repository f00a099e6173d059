// The library-wide state as the sum of the rooms' states: ResetLibraryState
// puts every room back as at load, and LibrarySnapshot, which the tests of
// calls that must change nothing rely on, sees a change in any room.
#include <gtest/gtest.h>

#include "receiver/dll/library_state.h"
#include "tests/support/library_snapshot.h"

namespace {

struct RoomWrite {
    const char* room;
    void (*write)();
};

// One write into each room's state, each to a field the load leaves
// elsewhere.
const RoomWrite kRoomWrites[] = {
    {"config", [] { ConfigRoom.TvChannel = 21; }},
    {"port", [] { PortRoom.PortsFaulted = 1; }},
    {"registry", [] { RegistryRoom.FilterTable[255].infoClass = 3; }},
    {"tuner", [] { TunerRoom.TwoWireMessage[4] = 0x5A; }},
    {"card", [] { CardRoom.IdleDecoder.magazine = 7; }},
    {"packets", [] { PacketRoom.StagingBuffer[kStagingCapacity - 1] = 0xDF; }},
    {"packets, last field", [] { PacketRoom.RecordCount = 5; }},
    {"delivery", [] { DeliveryRoom.DeliveredCount = 1; }},
};

TEST(LibraryState, ResetPutsEveryRoomBackAndTheSnapshotSeesEachChange)
{
    for (const RoomWrite& w : kRoomWrites) {
        ResetLibraryState();
        const LibrarySnapshot atLoad;
        ASSERT_TRUE(atLoad.Unchanged()) << w.room;
        w.write();
        EXPECT_FALSE(atLoad.Unchanged()) << w.room;
        ResetLibraryState();
        EXPECT_TRUE(atLoad.Unchanged()) << w.room;
    }
}

// The constant sets each room gives its values at load, as the library
// starts with them (worked out from the card's and tuner's protocols, not
// read back from the code).
TEST(LibraryState, ResetGivesTheLoadValues)
{
    CardRoom.IdleDecoder = {0, 0, 0};
    TunerRoom.TwoWireMessage[0] = 0;
    PacketRoom.HistoryStaged[1] = 0;
    ResetLibraryState();
    EXPECT_EQ(CardRoom.IdleDecoder.mode, 20);
    EXPECT_EQ(CardRoom.IdleDecoder.second, 39);
    EXPECT_EQ(CardRoom.IdleDecoder.magazine, 2);
    EXPECT_EQ(CardRoom.DriverHandle, INVALID_HANDLE_VALUE);
    const uint8_t message[kTwoWireMessageSize] = {0xC0, 0, 0, 0x8E, 0};
    for (int i = 0; i < kTwoWireMessageSize; ++i)
        EXPECT_EQ(TunerRoom.TwoWireMessage[i], message[i]) << "byte " << i;
    EXPECT_EQ(TunerRoom.TunerType, kThreeWireTuner);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PacketRoom.HistoryStaged[i], -1) << "entry " << i;
}

} // namespace
