#include <cstring>

#include "include/vxlrcv.h"
#include "receiver/card/detect.h"
#include "receiver/delivery/delivery.h"
#include "receiver/dll/library_state.h"
#include "receiver/packets/packets.h"
#include "receiver/registry/registry.h"
#include "receiver/tuner/tuner.h"
#include "tests/support/library_fixture.h"
#include "tests/support/library_snapshot.h"

namespace {

using FrameTest = LibraryTest;

TEST_F(FrameTest, ProcessAttachOpensTheDriverDeviceTheWindows9xWay)
{
    Load(true);
    ASSERT_EQ(host::Driver().opens.size(), 1u);
    const host::DriverOpen& open = host::Driver().opens[0];
    EXPECT_EQ(open.path, "\\\\.\\VXLRCV.VXD");
    EXPECT_EQ(open.desiredAccess, 0u);
    EXPECT_EQ(open.shareMode, 0u);
    EXPECT_FALSE(open.securityAttributes);
    EXPECT_EQ(open.creationDisposition, 1u);       // CREATE_NEW
    EXPECT_EQ(open.flags, 0x04000000u);            // FILE_FLAG_DELETE_ON_CLOSE
    EXPECT_FALSE(open.templateFile);
    EXPECT_EQ(CardRoom.DriverHandle, host::DriverDeviceHandle());
}

TEST_F(FrameTest, MissingDriverLeavesTheInvalidHandle)
{
    Load(false);
    EXPECT_EQ(CardRoom.DriverHandle, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(card.Log().empty()); // loading touches no port
}

TEST_F(FrameTest, OtherReasonCodesDoNothing)
{
    host::Driver().installed = true;
    for (DWORD reason : {DLL_PROCESS_DETACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH}) {
        OnLibraryEntry(reason);
        EXPECT_TRUE(host::Driver().opens.empty()) << "reason " << reason;
        EXPECT_EQ(CardRoom.DriverHandle, INVALID_HANDLE_VALUE);
    }
}

TEST_F(FrameTest, ThreadNotificationsLeaveTheStateUntouched)
{
    Load(true);
    PacketRoom.PacketCount = 7;
    PacketRoom.StagingLength = 41;
    const LibrarySnapshot before;
    OnLibraryEntry(DLL_THREAD_ATTACH);
    OnLibraryEntry(DLL_THREAD_DETACH);
    EXPECT_TRUE(before.Unchanged());
}

TEST_F(FrameTest, CheckChangesNothingWhateverItsArgument)
{
    Load(true);
    PacketRoom.PacketCount = 3;
    RegistryRoom.FilterCount = 2;
    const LibrarySnapshot before;
    for (int32_t v : {0, 1, -1, 0x7FFFFFFF, int32_t(0x80000000)})
        Check(v);
    EXPECT_TRUE(before.Unchanged());
    EXPECT_TRUE(card.Log().empty());
    EXPECT_TRUE(host::Driver().calls.empty());
}

TEST_F(FrameTest, StateAtLoadIsZeroApartFromTheConstantSets)
{
    EXPECT_EQ(CardRoom.InterruptOperation, 0);
    EXPECT_EQ(PacketRoom.StagingLength, 0);
    EXPECT_EQ(PacketRoom.RecordCount, 0);
    EXPECT_EQ(RegistryRoom.ItemCount, 0);
    EXPECT_EQ(RegistryRoom.FilterCount, 0);
    EXPECT_EQ(DeliveryRoom.DeliveredCount, 0);
    EXPECT_EQ(TunerRoom.LastTwoWireFrequency, 0.0);
    EXPECT_EQ(CardRoom.IdleDecoder.mode, 20);
    EXPECT_EQ(CardRoom.IdleDecoder.second, 39);
    EXPECT_EQ(CardRoom.IdleDecoder.magazine, 2);
    EXPECT_EQ(TunerRoom.TwoWireMessage[0], 0xC0);
    EXPECT_EQ(TunerRoom.TwoWireMessage[3], 0x8E);
}

} // namespace
