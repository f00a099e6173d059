// A fresh library (state as at load) wired to a fresh virtual card at port
// 736 and, on the host, a driver stand-in that is not installed.
#ifndef VXL_TESTS_SUPPORT_LIBRARY_FIXTURE_H
#define VXL_TESTS_SUPPORT_LIBRARY_FIXTURE_H

#include <gtest/gtest.h>

#include "receiver/dll/library_state.h"
#if defined(_WIN32)
#include "sim/wine/port_trap.h"
#else
#include "platform/host/driver_host.h"
#include "platform/host/port_io_host.h"
#endif
#include "sim/virtual_card.h"

class LibraryTest : public ::testing::Test {
protected:
#if defined(_WIN32)
    // Windows side: the same card behind the port trap, so the compiled
    // in/out instructions reach it.
    void SetUp() override
    {
        ResetLibraryState();
        card.Reset();
        ASSERT_TRUE(InstallPortTrap(&card));
    }
    void TearDown() override { SetTrapDevice(nullptr); }
#else
    void SetUp() override
    {
        ResetLibraryState();
        host::ResetDriver();
        card.Reset();
        SetPortHandler(&card);
    }
    void TearDown() override { SetPortHandler(nullptr); }

    // Loads the library as the system would, with or without the driver.
    void Load(bool driverInstalled)
    {
        host::Driver().installed = driverInstalled;
        OnLibraryEntry(DLL_PROCESS_ATTACH);
    }
#endif

    uint16_t base() const { return card.Config().base; }

    sim::VirtualCard card;
};

#endif
