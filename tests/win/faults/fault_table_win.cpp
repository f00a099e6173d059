// The fault table under Wine, through the shipped DLLs' unchanged in/out
// instructions: each faulty card of tests/support/fault_cards.h behind the
// port trap, every export called once on a fresh card, its port operations
// counted and held against the bounds.
//
//   win_fault_table CASE...   these cards (names as in fault_cards.h), both DLLs
//   win_fault_table quick     every card but Answers29999, the costliest, and
//                             the stalling and dying cards (see "slow")
//   win_fault_table stalls    the set-up of both DLLs through a 70,005-read
//                             stall at each of its bytes, and on a card
//                             silent from the third query on
//   win_fault_table slow      the stalling and dying cards' rows
//   win_fault_table bases     bad base ports: no port touched
//   win_fault_table nulls     null output pointers with a record ready
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "include/vxlrcv.h"
#include "tests/win/faults/exports_by_name.h"
#include "sim/wine/port_trap.h"
#include "tests/card/busy_card.h"
#include "tests/support/fault_cards.h"

namespace {

int failed = 0;

void Expect(bool ok, const std::string& what)
{
    if (!ok) {
        ++failed;
        std::printf("FAILED %s\n", what.c_str());
    }
}


struct ExportCall {
    const char* name;
    std::function<void()> call;
};

// Every export of the DLL, in an order that leaves the library set up as
// after a start-up at 736 (InitRcv reads no file: its defaults).
std::vector<ExportCall> Exports(HMODULE m)
{
    static InfoRecord record;
    static int32_t packets, decoded;
    std::vector<ExportCall> calls;
    if (auto initRcv = Find<Init>(m, "InitRcv")) {
        calls.push_back({"InitRcv", [=] { initRcv(nullptr, 2258); }});
        calls.push_back({"TestPcVersion", [=] { Find<NoArgs>(m, "TestPcVersion")(); }});
        calls.push_back({"Tuner", [=] { Find<NoArgs>(m, "Tuner")(); }});
        calls.push_back({"RegisterWindow", [=] { Find<TwoArgs>(m, "RegisterWindow")(0, 2258); }});
    } else {
        calls.push_back({"TestPcVersion", [=] {
                             CardSettings s = {};
                             s.port = faults::kBase;
                             s.irq = 10;
                             s.magazine = 1;
                             Find<Detect>(m, "TestPcVersion")(&s);
                         }});
        calls.push_back({"Tuner", [=] { Find<TwoArgs>(m, "Tuner")(faults::kBase + 1, 40); }});
        calls.push_back({"RegisterWindow", [=] { Find<ThreeArgs>(m, "RegisterWindow")(0, 2258, 10); }});
        calls.push_back({"RestoreIRQx", [=] { Find<NoArgs>(m, "RestoreIRQx")(); }});
    }
    calls.push_back({"ReceiveInfo", [=] { Find<NoArgs>(m, "ReceiveInfo")(); }});
    calls.push_back({"DataAcquisition", [=] { Find<Fetch>(m, "DataAcquisition")(0, &record); }});
    calls.push_back({"CtrlIntr(0)", [=] { Find<OneArg>(m, "CtrlIntr")(0); }});
    calls.push_back({"CtrlIntr(1)", [=] { Find<OneArg>(m, "CtrlIntr")(1); }});
    calls.push_back({"RetrieveCard", [=] { Find<NoArgs>(m, "RetrieveCard")(); }});
    calls.push_back({"TestResult", [=] { Find<Counts>(m, "TestResult")(&packets, &decoded); }});
    calls.push_back({"RegisterInfo", [=] { Find<TwoArgs>(m, "RegisterInfo")(2, 1); }});
    calls.push_back({"CancelInfo", [=] { Find<TwoArgs>(m, "CancelInfo")(2, 1); }});
    calls.push_back({"Check", [=] { Find<OneArg>(m, "Check")(7); }});
    return calls;
}

void MeasureCase(const faults::FaultCase& c, const char* dll)
{
    HMODULE m = LoadLibraryA(dll);
    Expect(m != nullptr, std::string(dll) + " loads");
    if (!m)
        return;
    std::string row = std::string("| ") + dll + " | " + c.name;
    for (const ExportCall& e : Exports(m)) {
        faults::FaultRig rig(c.kind);
        SetTrapDevice(&rig.Port());
        e.call();
        SetTrapDevice(nullptr);
        const long ops = rig.Port().operations;
        const std::string where = std::string(dll) + " " + c.name + " " + e.name;
        Expect(ops <= faults::kCallBudget, where + ": " + std::to_string(ops) + " port operations");
        if (std::strcmp(e.name, "ReceiveInfo") == 0 && !c.answers)
            Expect(ops <= faults::kSilentReceiveBound, where + ": " + std::to_string(ops) + " on a silent card");
        Expect(rig.Port().outside.empty(), where + ": a port outside the card's windows");
        if (ops)
            row += " | " + std::string(e.name) + " " + std::to_string(ops);
    }
    std::printf("%s |\n", row.c_str());
}

// vxlrcv6.ini with only the base port, as a typo would leave it.
void PutPort(int port)
{
    char dir[MAX_PATH];
    GetWindowsDirectoryA(dir, MAX_PATH);
    const std::string path = std::string(dir) + "\\vxlrcv6.ini";
    DeleteFileA(path.c_str());
    WritePrivateProfileStringA("Vexlor图文接收卡 VXL_CARD", "口地址PORT", std::to_string(port).c_str(),
                               path.c_str());
}

void BadBases()
{
    HMODULE app = LoadLibraryA("VxlRcv.dll");
    HMODULE setup = LoadLibraryA("Tavcon6.dll");
    Expect(app && setup, "both DLLs load");
    if (!app || !setup)
        return;
    for (int bad : {0x60, 0x64, 0x300, 0xCF9, 0}) {
        sim::CardConfig config;
        config.base = uint16_t(bad); // something answers there: the DLLs must not ask
        sim::VirtualCard device(config);
        faults::CountingPort port(&device);
        SetTrapDevice(&port);
        PutPort(bad);
        const std::string at = " at base " + std::to_string(bad);
        Expect(Find<Init>(app, "InitRcv")(nullptr, 2258) == 1, "InitRcv result 1" + at);
        Expect(Find<NoArgs>(app, "ReceiveInfo")() == 0, "VxlRcv.dll ReceiveInfo" + at);
        Find<OneArg>(app, "CtrlIntr")(0);
        Find<NoArgs>(app, "RetrieveCard")();
        CardSettings s = {};
        s.port = uint16_t(bad);
        Expect(Find<Detect>(setup, "TestPcVersion")(&s) == 0, "Tavcon6.dll TestPcVersion" + at);
        Expect(Find<TwoArgs>(setup, "Tuner")(bad + 1, 40) == 1, "Tavcon6.dll Tuner" + at);
        Find<NoArgs>(setup, "ReceiveInfo")();
        Find<OneArg>(setup, "CtrlIntr")(0);
        Find<NoArgs>(setup, "RetrieveCard")();
        SetTrapDevice(nullptr);
        Expect(port.operations == 0, std::to_string(port.operations) + " port operations" + at);
        std::printf("base %d: %ld port operations\n", bad, port.operations);
    }
    Expect(Find<Detect>(setup, "TestPcVersion")(nullptr) == 0, "Tavcon6.dll TestPcVersion(NULL)");
}

// Null output pointers with a record ready: refused, not written through.
void NullPointers()
{
    for (const char* dll : {"VxlRcv.dll", "Tavcon6.dll"}) {
        HMODULE m = LoadLibraryA(dll);
        Expect(m != nullptr, std::string(dll) + " loads");
        if (!m)
            return;
        sim::VirtualCard card;
        SetTrapDevice(&card);
        if (auto initRcv = Find<Init>(m, "InitRcv")) {
            PutPort(faults::kBase);
            initRcv(nullptr, 2258);
        } else {
            CardSettings s = {};
            s.port = faults::kBase;
            Find<Detect>(m, "TestPcVersion")(&s);
            Expect(Find<Detect>(m, "TestPcVersion")(nullptr) == 0, std::string(dll) + " TestPcVersion(NULL) 0");
        }
        card.QueuePacket(faults::Bulletin(1));
        const std::string d = dll;
        Expect(Find<NoArgs>(m, "ReceiveInfo")() == 1, d + " one record ready");
        Expect(Find<Fetch>(m, "DataAcquisition")(0, nullptr) == 0, d + " DataAcquisition(0, NULL) 0");
        int32_t packets = -1;
        Find<Counts>(m, "TestResult")(nullptr, nullptr);
        Find<Counts>(m, "TestResult")(&packets, nullptr);
        Expect(packets >= 1, d + " TestResult(&packets, NULL)");
        Find<Counts>(m, "TestResult")(nullptr, &packets);
        InfoRecord r;
        Expect(Find<Fetch>(m, "DataAcquisition")(0, &r) == 1, d + " the record is still there");
        SetTrapDevice(nullptr);
        std::printf("%s: null pointers refused\n", dll);
    }
}

// The set-up of each DLL (InitRcv, the setup build's TestPcVersion) on a
// slow card (busy_card.h) in `device`, of kind 202, version 0x21, features 2,
// that stalls at one byte. Returns the
// detection value: InitRcv's result, or offset 26 of the caller's record.
int32_t SetUpOn(HMODULE m, PortHandler* device, std::vector<uint8_t>* expected)
{
    // From the protocol: the three queries, the decoder programming with its
    // closing 0, the two switches on; InitRcv adds the tuner-type query.
    *expected = {254, 253, 252, 9, 0, 4, 7, 39, 3, 1, 0, 17, 255, 18, 255};
    SetTrapDevice(device);
    int32_t detection;
    if (const auto initRcv = Find<Init>(m, "InitRcv")) {
        PutPort(faults::kBase);
        detection = initRcv(nullptr, 2258);
        expected->push_back(252);
    } else {
        CardSettings s = {};
        s.port = faults::kBase;
        s.irq = 10;
        s.magazine = 1;
        Expect(Find<Detect>(m, "TestPcVersion")(&s) == 1, "TestPcVersion finds the card");
        detection = s.reserved;
    }
    SetTrapDevice(nullptr);
    return detection;
}

sim::VirtualCard SlowCard()
{
    sim::CardConfig config;
    config.base = faults::kBase;
    config.version = 0x21;
    config.features = 2;
    sim::VirtualCard card(config);
    card.SetLogging(false);
    return card;
}

// A 70,005-read stall at every byte of the set-up, the queries included:
// every byte reaches the card, in order, and it ends in interrupt operation
// with the receiving decoder programming for magazine 1, the set-up
// reported complete. Then a card silent from the third query on: the
// set-up is reported cut short.
void StalledSetUp()
{
    const std::array<uint8_t, 6> receiving = {0, 4, 7, 39, 3, 1};
    for (const char* dll : {"VxlRcv.dll", "Tavcon6.dll"}) {
        HMODULE m = LoadLibraryA(dll);
        Expect(m != nullptr, std::string(dll) + " loads");
        if (!m)
            return;
        const int bytes = Find<Init>(m, "InitRcv") ? 16 : 15;
        int whole = 0;
        for (int at = 1; at <= bytes; ++at) {
            sim::VirtualCard card = SlowCard();
            BusyCard busy(&card, {at}, 70005);
            std::vector<uint8_t> expected;
            const int32_t detection = SetUpOn(m, &busy, &expected);
            const std::string where = std::string(dll) + " stall at byte " + std::to_string(at);
            Expect(detection == VXL_CARD_KIND_CA, where + ": detection value " + std::to_string(detection));
            Expect(busy.written == expected, where + ": the bytes written");
            Expect(busy.taken == expected, where + ": " + std::to_string(busy.taken.size()) + " bytes taken");
            Expect(card.DecoderProgrammings() == 1 && card.Decoder().parameters == receiving,
                   where + ": the decoder programming");
            Expect(card.InterruptOperation() && card.InterruptRequests(), where + ": the interrupt switches on");
            whole += busy.taken == expected ? 1 : 0;
        }
        std::printf("%s: a 70,005-read stall at each of the set-up's %d bytes: %d set-ups whole\n", dll, bytes,
                    whole);

        sim::VirtualCard card = SlowCard();
        BusyCard busy(&card, {3}, BusyCard::kForever);
        faults::CountingPort counter(&busy);
        std::vector<uint8_t> expected;
        const int32_t detection = SetUpOn(m, &counter, &expected);
        const std::string where = std::string(dll) + " silent from the third query";
        Expect(detection == VXL_INIT_SETUP_INCOMPLETE, where + ": detection value " + std::to_string(detection));
        Expect(busy.taken == std::vector<uint8_t>({254, 253}), where + ": the bytes taken");
        // as on the host (tests/card/stall.h): 270,032 for the set-up, and
        // InitRcv's unwaited tuner query and three-wire word after it
        Expect(counter.operations == (bytes == 16 ? 270032 + 2 + 41 : 270032),
               where + ": " + std::to_string(counter.operations) + " port operations");
        std::printf("%s: detection value %d, %ld port operations\n", where.c_str(), int(detection),
                    counter.operations);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("usage: win_fault_table bases|nulls|quick|stalls|slow|CASE...\n");
        return 2;
    }
    if (!InstallPortTrap(nullptr)) {
        std::printf("cannot install the port trap\n");
        return 2;
    }
    for (int a = 1; a < argc; ++a) {
        const std::string which = argv[a];
        bool known = which == "bases" || which == "nulls" || which == "stalls" || which == "slow";
        if (which == "stalls")
            StalledSetUp();
        if (which == "bases")
            BadBases();
        if (which == "nulls")
            NullPointers();
        for (const faults::FaultCase& c : faults::Cases()) {
            // quick: every card but the costliest, which answers just inside
            // the limit, and the slow ones, which "slow" measures
            const bool slow = c.kind == faults::Kind::StallsOnce || c.kind == faults::Kind::Dies;
            if (which == c.name || (which == "quick" && c.kind != faults::Kind::Late && !slow) ||
                (which == "slow" && slow)) {
                known = true;
                MeasureCase(c, "VxlRcv.dll");
                MeasureCase(c, "Tavcon6.dll");
            }
        }
        if (!known) {
            std::printf("no case %s\n", which.c_str());
            return 2;
        }
    }
    std::printf("%s\n", failed ? "FAILED" : "ok");
    return failed ? 1 : 0;
}
