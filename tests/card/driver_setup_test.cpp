// Driver requests of the setup build: RegisterWindow with its line,
// CtrlIntr, RestoreIRQx.
#include <gtest/gtest.h>

#include "include/vxlrcv.h"
#include "receiver/card/detect.h"
#include "receiver/config/config_state.h"
#include "tests/card/driver_record.h"
#include "tests/support/library_fixture.h"

namespace {

void* const kWindow = reinterpret_cast<void*>(uintptr_t(0x00010064));

class DriverSetup : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ConfigRoom.Settings.port = base();
    }
    const std::vector<host::DriverCall>& Calls() { return host::Driver().calls; }
};

TEST_F(DriverSetup, RegisterReArmRestoreCarryTheRecordAsLeft)
{
    Load(true);
    RegisterWindow(kWindow, 2258, 10);
    CtrlIntr(1);
    RestoreIRQx();
    ASSERT_EQ(Calls().size(), 3u);
    ExpectRequest(Calls()[0], 1, 0x00010064, 2258, 10);
    ExpectRequest(Calls()[1], 2, 0, 2258, 10);
    ExpectRequest(Calls()[2], 3, 0, 2258, 10);
}

TEST_F(DriverSetup, RestoreBeforeAnyRegistrationSendsZeroFields)
{
    Load(true);
    RestoreIRQx();
    ASSERT_EQ(Calls().size(), 1u);
    ExpectRequest(Calls()[0], 3, 0, 0, 0);
}

TEST_F(DriverSetup, ChangingTheLineRestoresTheOldOneThenRegistersTheNew)
{
    Load(true);
    RegisterWindow(kWindow, 2258, 10);
    RestoreIRQx();
    RegisterWindow(kWindow, 2258, 5);
    ASSERT_EQ(Calls().size(), 3u);
    ExpectRequest(Calls()[1], 3, 0x00010064, 2258, 10);
    ExpectRequest(Calls()[2], 1, 0x00010064, 2258, 5);
}

TEST_F(DriverSetup, WithoutTheDriverNothingIsRecordedOrSent)
{
    Load(false);
    RegisterWindow(kWindow, 2258, 10);
    RestoreIRQx();
    CtrlIntr(1);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(card.Log().size(), 0u);
    EXPECT_EQ(CardRoom.DriverRequest.irq, 0u);
    CtrlIntr(0);
    EXPECT_EQ(card.DataWrites(), (std::vector<uint8_t>{18, 0}));
}

} // namespace
