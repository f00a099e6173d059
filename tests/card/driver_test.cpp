// Driver requests of the application build: RegisterWindow and CtrlIntr,
// with and without the driver, as the host stand-in records them.
#include <gtest/gtest.h>

#include "include/vxlrcv.h"
#include "receiver/card/detect.h"
#include "receiver/config/config_state.h"
#include "tests/card/driver_record.h"
#include "tests/support/library_fixture.h"

namespace {

void* const kWindow = reinterpret_cast<void*>(uintptr_t(0x00010064));

class Driver : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ConfigRoom.Settings.port = base();
        ConfigRoom.Settings.irq = 10;
    }
};

TEST_F(Driver, RegisterWindowSendsRequestOneWithTheConfiguredLine)
{
    Load(true);
    RegisterWindow(kWindow, 2258);
    ASSERT_EQ(host::Driver().calls.size(), 1u);
    ExpectRequest(host::Driver().calls[0], 1, 0x00010064, 2258, 10);
    EXPECT_EQ(card.Log().size(), 0u);
}

TEST_F(Driver, CtrlIntrOnReArmsTheDriverBeforeTheCard)
{
    Load(true);
    RegisterWindow(kWindow, 2258);
    size_t portAccessesAtRequest = size_t(-1);
    host::Driver().onRequest = [&](const host::DriverCall&) { portAccessesAtRequest = card.Log().size(); };
    CtrlIntr(1);
    ASSERT_EQ(host::Driver().calls.size(), 2u);
    ExpectRequest(host::Driver().calls[1], 2, 0, 2258, 10);
    EXPECT_EQ(portAccessesAtRequest, 0u);
    EXPECT_EQ(card.DataWrites(), (std::vector<uint8_t>{18, 255}));
    EXPECT_TRUE(card.InterruptRequests());
}

TEST_F(Driver, CtrlIntrOffOnlyTellsTheCard)
{
    Load(true);
    RegisterWindow(kWindow, 2258);
    CtrlIntr(0);
    EXPECT_EQ(host::Driver().calls.size(), 1u);
    EXPECT_EQ(card.DataWrites(), (std::vector<uint8_t>{18, 0}));
}

TEST_F(Driver, ReArmKeepsTheRegisteredMessageAndLine)
{
    Load(true);
    RegisterWindow(kWindow, 2258);
    CtrlIntr(7);
    CtrlIntr(1);
    ASSERT_EQ(host::Driver().calls.size(), 3u);
    ExpectRequest(host::Driver().calls[2], 2, 0, 2258, 10);
}

TEST_F(Driver, WithoutTheDriverRegisterWindowAndCtrlIntrOnDoNothing)
{
    Load(false);
    RegisterWindow(kWindow, 2258);
    CtrlIntr(1);
    EXPECT_TRUE(host::Driver().calls.empty());
    EXPECT_EQ(card.Log().size(), 0u);
    EXPECT_EQ(CardRoom.DriverRequest.window, 0u);
    EXPECT_EQ(CardRoom.DriverRequest.message, 0u);
}

TEST_F(Driver, WithoutTheDriverCtrlIntrOffStillSwitchesTheCardOff)
{
    Load(false);
    CtrlIntr(0);
    EXPECT_TRUE(host::Driver().calls.empty());
    EXPECT_EQ(card.DataWrites(), (std::vector<uint8_t>{18, 0}));
}

} // namespace
