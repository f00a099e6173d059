// The fault table on the host, for the build the including test is linked
// against: every export, called once on a fresh library (set up as after a
// start-up at port 736 with the driver installed) and a fresh faulty card,
// keeps the port-operation bounds and never leaves the card's windows.
#ifndef VXL_TESTS_CARD_FAULT_TABLE_H
#define VXL_TESTS_CARD_FAULT_TABLE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "include/vxlrcv.h"
#include "platform/host/driver_host.h"
#include "platform/host/port_io_host.h"
#include "receiver/config/config_state.h"
#include "receiver/dll/library_state.h"
#include "tests/config/profile_dir.h"
#include "tests/support/fault_cards.h"

namespace faults {

struct ExportCall {
    const char* name;
    std::function<void()> call;
};

inline std::vector<ExportCall> Exports()
{
    static InfoRecord record;
    static int32_t packets, decoded;
    std::vector<ExportCall> calls = {
#ifndef VXLRCV_SETUP_BUILD
        {"InitRcv", [] { InitRcv(nullptr, 2258); }},
        {"TestPcVersion", [] { TestPcVersion(); }},
        {"Tuner", [] { Tuner(); }},
        {"RegisterWindow", [] { RegisterWindow(nullptr, 2258); }},
#else
        {"TestPcVersion", [] {
             CardSettings s = {};
             s.port = kBase;
             s.irq = 10;
             s.magazine = 1;
             TestPcVersion(&s);
         }},
        {"Tuner", [] { Tuner(kBase + 1, 40); }},
        {"RegisterWindow", [] { RegisterWindow(nullptr, 2258, 10); }},
        {"RestoreIRQx", [] { RestoreIRQx(); }},
#endif
        {"ReceiveInfo", [] { ReceiveInfo(); }},
        {"DataAcquisition", [] { DataAcquisition(0, &record); }},
        {"CtrlIntr(0)", [] { CtrlIntr(0); }},
        {"CtrlIntr(1)", [] { CtrlIntr(1); }},
        {"RetrieveCard", [] { RetrieveCard(); }},
        {"TestResult", [] { TestResult(&packets, &decoded); }},
        {"RegisterInfo", [] { RegisterInfo(2, 1); }},
        {"CancelInfo", [] { CancelInfo(2, 1); }},
        {"Check", [] { Check(7); }},
    };
    return calls;
}

// The library as a start-up at 736, line 10, channel 40 leaves it.
inline void StartedLibrary()
{
    ResetLibraryState();
    host::ResetDriver();
    host::Driver().installed = true;
    OnLibraryEntry(DLL_PROCESS_ATTACH);
    ConfigRoom.Settings.port = kBase;
    ConfigRoom.Settings.irq = 10;
    ConfigRoom.Settings.magazine = 1;
    ConfigRoom.TvChannel = 40;
}

// Port operations of one call of `e` on a fresh card of `kind`.
inline long Measure(Kind kind, const ExportCall& e, std::vector<uint16_t>* outside)
{
    StartedLibrary();
    FaultRig rig(kind);
    SetPortHandler(&rig.Port());
    e.call();
    SetPortHandler(nullptr);
    *outside = rig.Port().outside;
    return rig.Port().operations;
}

class FaultTable : public ::testing::TestWithParam<FaultCase> {
protected:
    WindowsDirectory windows; // no configuration file: InitRcv's defaults (736, line 10)
};

inline void RunFaultRow(const FaultCase& c, const char* build)
{
    std::string row = std::string("| ") + build + " | " + c.name;
    for (const ExportCall& e : Exports()) {
        std::vector<uint16_t> outside;
        const long ops = Measure(c.kind, e, &outside);
        EXPECT_LE(ops, kCallBudget) << c.name << " " << e.name;
        if (std::string(e.name) == "ReceiveInfo" && !c.answers) {
            EXPECT_LE(ops, kSilentReceiveBound) << c.name;
        }
        EXPECT_TRUE(outside.empty()) << c.name << " " << e.name << " touched port " << outside.front();
        if (ops != 0)
            row += " | " + std::string(e.name) + " " + std::to_string(ops);
    }
    std::printf("%s |\n", row.c_str());
}

} // namespace faults

#endif
