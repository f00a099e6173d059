// The shipped DLLs under Wine without the driver: this test puts a virtual
// receiver behind the port trap itself, and the DLLs' unchanged in/out
// instructions detect, set up and tune it.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "include/vxlrcv.h"
#include "sim/wine/port_trap.h"
#include "sim/virtual_rig.h"

namespace {

typedef int32_t(__stdcall* SetupTestPcVersionFn)(CardSettings*);
typedef int32_t(__stdcall* AppTestPcVersionFn)(void);
typedef int32_t(__stdcall* SetupTunerFn)(int32_t, int32_t);
typedef int32_t(__stdcall* AppTunerFn)(void);
typedef int32_t(__stdcall* CtrlIntrFn)(int32_t);
typedef int32_t(__stdcall* RetrieveCardFn)(void);

template <typename F> F Export(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

class CardWin : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setupDll = LoadLibraryA("Tavcon6.dll");
        appDll = LoadLibraryA("VxlRcv.dll");
    }

    void SetUp() override
    {
        ASSERT_NE(setupDll, nullptr);
        ASSERT_NE(appDll, nullptr);
        Use(sim::DefaultRigConfig());
    }
    void TearDown() override { SetTrapDevice(nullptr); }

    void Use(sim::RigConfig config)
    {
        config.logPorts = true;
        SetTrapDevice(nullptr);
        rig = std::make_unique<sim::VirtualRig>(config);
        ASSERT_TRUE(InstallPortTrap(&rig->Card()));
    }

    int32_t Detect(CardSettings* s)
    {
        return Export<SetupTestPcVersionFn>(setupDll, "TestPcVersion")(s);
    }

    static CardSettings Settings()
    {
        CardSettings s = {};
        s.port = 736;
        s.irq = 10;
        s.magazine = 1;
        return s;
    }

    static HMODULE setupDll;
    static HMODULE appDll;
    std::unique_ptr<sim::VirtualRig> rig;
};

HMODULE CardWin::setupDll = nullptr;
HMODULE CardWin::appDll = nullptr;

TEST_F(CardWin, SetupBuildSetsUpAnInterruptCard)
{
    CardSettings s = Settings();
    EXPECT_EQ(Detect(&s), 1);
    EXPECT_EQ(s.kindCode, 0x21);
    EXPECT_EQ(s.reserved, 202);
    EXPECT_EQ(rig->Card().DataWrites(),
              (std::vector<uint8_t>{254, 253, 252, 9, 0, 4, 7, 39, 3, 1, 0, 17, 255, 18, 255}));
    EXPECT_EQ(rig->Card().ControlValue(), 0xC0);
    EXPECT_TRUE(rig->Card().InterruptOperation());
    EXPECT_TRUE(rig->Card().InterruptRequests());
}

TEST_F(CardWin, SetupBuildFindsEachKind)
{
    struct {
        uint8_t kind;
        int version;
        int32_t found;
        int32_t kindCode;
    } cases[] = {{74, 0, 1, 74}, {202, 0, 1, 202}, {4, 7, 1, 4}, {99, 7, 0, -1}};
    for (auto c : cases) {
        sim::RigConfig config = sim::DefaultRigConfig();
        config.card.kind = c.kind;
        config.card.version = c.version;
        Use(config);
        CardSettings s = Settings();
        s.kindCode = -1;
        EXPECT_EQ(Detect(&s), c.found) << int(c.kind);
        EXPECT_EQ(s.kindCode, c.kindCode) << int(c.kind);
        EXPECT_FALSE(rig->Card().InterruptOperation());
    }
}

TEST_F(CardWin, EmptySlotIsNoCard)
{
    sim::RigConfig config = sim::DefaultRigConfig();
    config.card.present = false;
    Use(config);
    CardSettings s = Settings();
    EXPECT_EQ(Detect(&s), 0);
    EXPECT_EQ(rig->Card().Log().size(), 3u);
}

TEST_F(CardWin, SetupBuildTunesBothTunerKinds)
{
    auto tuner = Export<SetupTunerFn>(setupDll, "Tuner");
    CardSettings s = Settings();
    ASSERT_EQ(Detect(&s), 1);
    EXPECT_EQ(tuner(737, 40), 1);
    ASSERT_TRUE(rig->Tuner().Tuned());
    EXPECT_EQ(rig->Tuner().Setting().kind, sim::TunerKind::TwoWire);
    EXPECT_EQ(rig->Tuner().Setting().divider, 12258u);
    EXPECT_TRUE(rig->Stations()[0].Receivable(rig->Tuner()));

    sim::RigConfig config = sim::DefaultRigConfig();
    config.card.tunerType = 0;
    Use(config);
    ASSERT_EQ(Detect(&s), 1);
    EXPECT_EQ(tuner(737, 13), 1);
    EXPECT_EQ(rig->Tuner().Setting().kind, sim::TunerKind::ThreeWire);
    EXPECT_EQ(rig->Tuner().Setting().band, 8u);
    EXPECT_EQ(rig->Tuner().Setting().divider, 10185u);
    EXPECT_DOUBLE_EQ(rig->Tuner().Setting().pictureMHz, 471.25);
    EXPECT_FALSE(rig->Stations()[0].Receivable(rig->Tuner()));

    rig->Card().ClearLog();
    EXPECT_EQ(tuner(737, 0), 0);
    EXPECT_EQ(tuner(737, 106), 0);
    EXPECT_TRUE(rig->Card().Log().empty());
}

TEST_F(CardWin, TunedStationDeliversPacketsToTheCard)
{
    CardSettings s = Settings();
    ASSERT_EQ(Detect(&s), 1);
    ASSERT_EQ(Export<SetupTunerFn>(setupDll, "Tuner")(737, 40), 1);
    rig->Card().Advance(1'000'000);
    EXPECT_EQ(rig->Card().PendingPackets(), 26u);
    EXPECT_TRUE(rig->Card().IrqAsserted());
}

TEST_F(CardWin, RetrieveCardIdlesTheDecoder)
{
    CardSettings s = Settings();
    ASSERT_EQ(Detect(&s), 1);
    rig->Card().ClearLog();
    EXPECT_EQ(Export<RetrieveCardFn>(setupDll, "RetrieveCard")(), 0);
    EXPECT_EQ(rig->Card().DataWrites(), (std::vector<uint8_t>{17, 0, 18, 0, 9, 0, 20, 7, 39, 3, 2}));
    EXPECT_FALSE(rig->Card().InterruptOperation());
    EXPECT_EQ(rig->Card().Decoder().mode(), 20);
}

TEST_F(CardWin, WithoutTheDriverCtrlIntrOnlySwitchesOff)
{
    CardSettings s = Settings();
    ASSERT_EQ(Detect(&s), 1);
    auto ctrlIntr = Export<CtrlIntrFn>(setupDll, "CtrlIntr");
    rig->Card().ClearLog();
    ctrlIntr(1);
    EXPECT_TRUE(rig->Card().Log().empty());
    ctrlIntr(0);
    EXPECT_EQ(rig->Card().DataWrites(), (std::vector<uint8_t>{18, 0}));
}

TEST_F(CardWin, ApplicationBuildWithoutSettingsFindsNothingAndTunesNothing)
{
    // Nothing configured yet: port 0, channel 0.
    EXPECT_EQ(Export<AppTestPcVersionFn>(appDll, "TestPcVersion")(), 0);
    EXPECT_EQ(Export<AppTunerFn>(appDll, "Tuner")(), 0);
}

} // namespace
