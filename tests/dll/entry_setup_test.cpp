// The setup build has the same frame as the application build.
#include "include/vxlrcv.h"
#include "receiver/card/detect.h"
#include "tests/support/library_fixture.h"

namespace {

using SetupFrameTest = LibraryTest;

TEST_F(SetupFrameTest, ProcessAttachOpensTheSameDevice)
{
    Load(true);
    ASSERT_EQ(host::Driver().opens.size(), 1u);
    EXPECT_EQ(host::Driver().opens[0].path, "\\\\.\\VXLRCV.VXD");
    EXPECT_EQ(CardRoom.DriverHandle, host::DriverDeviceHandle());
}

TEST_F(SetupFrameTest, LoadsWithoutTheDriver)
{
    Load(false);
    EXPECT_EQ(CardRoom.DriverHandle, INVALID_HANDLE_VALUE);
}

} // namespace
