// An access violation raised inside a call of the shipped DLLs and taken by
// the caller's own frame-based handler, which unwinds the stack as
// __try/__except (C) and try..except (Delphi) do: afterwards the library
// receives as before, and its calls start afresh, each with its whole port
// budget.
//
// MinGW has no __try, so the handler is written out: an fs:0 registration
// record whose handler calls RtlUnwind up to its own frame and then jumps to
// the landing point saved beside it.
//
// A fault inside a port scope: nothing of the caller's is touched there any
// more, so the fault is raised by the test itself. A vectored handler ahead
// of the port trap lets a chosen port instruction of the DLL resume at a
// read of an unmapped page instead: a real access violation, raised by the
// processor in the middle of the library's call with its port frames open.
//
//   win_caught_fault            both DLLs
#include <windows.h>

#include <cstdio>
#include <string>

#include "include/vxlrcv.h"
#include "tests/win/faults/exports_by_name.h"
#include "sim/wine/port_trap.h"
#include "sim/virtual_card.h"
#include "tests/support/fault_cards.h"

extern "C" {
// The page every bad address of the test points into: reserved, never
// committed, so any access raises an access violation.
void* volatile unmappedPage = nullptr;
void ReadUnmapped();
}

// Where the chosen port instruction resumes: a read of the unmapped page.
// A `test`, not a `mov`: Wine's 16-bit support (loaded in Windows 98 mode)
// has a vectored handler that emulates a faulting `mov` as a selector access.
__asm__(".text\n"
        ".globl _ReadUnmapped\n"
        "_ReadUnmapped:\n"
        "\tmovl _unmappedPage, %eax\n"
        "\ttestl %eax, (%eax)\n"
        "\tud2\n");

namespace {

int failed = 0;

void Expect(bool ok, const std::string& what)
{
    std::printf("%s %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok)
        ++failed;
}

// --- the caller's handler, as __except builds it ---

struct CatchFrame {
    CatchFrame* next;
    void* handler;
    void* landing[5]; // __builtin_setjmp's buffer
    DWORD code;       // the exception taken; 0 for none
};

EXCEPTION_DISPOSITION __cdecl TakeAccessViolation(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*)
{
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
        return ExceptionContinueSearch;
    CatchFrame* self = static_cast<CatchFrame*>(frame);
    self->code = record->ExceptionCode;
    // Every frame above ours, the library's among them, is told and taken
    // off the chain; then on at the landing point, as after an __except block.
    RtlUnwind(frame, nullptr, record, nullptr);
    __builtin_longjmp(self->landing, 1);
}

CatchFrame* TopFrame()
{
    CatchFrame* top;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(top) : : "memory");
    return top;
}

void SetTopFrame(CatchFrame* frame) { __asm__ __volatile__("movl %0, %%fs:0" : : "r"(frame) : "memory"); }

using Call = void (*)(void* arg);

// Runs `call` inside the frame. Returns the exception code taken, 0 when the
// call returned; `chainWhole` tells whether the frame was the innermost
// again afterwards (the unwind took off every frame above it).
__attribute__((noinline)) DWORD CallCatching(Call call, void* arg, bool* chainWhole)
{
    CatchFrame frame;
    frame.handler = reinterpret_cast<void*>(&TakeAccessViolation);
    frame.code = 0;
    frame.next = TopFrame();
    if (__builtin_setjmp(frame.landing) == 0) {
        SetTopFrame(&frame);
        call(arg);
    }
    *chainWhole = TopFrame() == &frame;
    SetTopFrame(frame.next);
    return frame.code;
}

// --- the fault inside a port scope ---

volatile LONG portsToFault = 0; // port instructions until the one that faults; 0: none

LONG CALLBACK FaultAtChosenPort(EXCEPTION_POINTERS* info)
{
    if (info->ExceptionRecord->ExceptionCode != EXCEPTION_PRIV_INSTRUCTION || portsToFault == 0)
        return EXCEPTION_CONTINUE_SEARCH;
    if (InterlockedDecrement(&portsToFault) != 0)
        return EXCEPTION_CONTINUE_SEARCH; // the port trap emulates it
    info->ContextRecord->Eip = reinterpret_cast<DWORD>(&ReadUnmapped);
    return EXCEPTION_CONTINUE_EXECUTION;
}

// --- the DLLs ---


struct Library {
    std::string name;
    HMODULE m = nullptr;
    Init initRcv = nullptr; // application build only
    NoArgs receiveInfo, retrieveCard;
    OneArg ctrlIntr;
    Fetch dataAcquisition;
    Counts testResult;

    bool Setup() const { return initRcv == nullptr; }
    int32_t TestPcVersionOn(CardSettings* s) const
    {
        return Setup() ? Find<Detect>(m, "TestPcVersion")(s) : Find<NoArgs>(m, "TestPcVersion")();
    }
};

Library Load(const char* dll)
{
    Library lib;
    lib.name = dll;
    lib.m = LoadLibraryA(dll);
    if (!lib.m)
        return lib;
    lib.initRcv = Find<Init>(lib.m, "InitRcv");
    lib.receiveInfo = Find<NoArgs>(lib.m, "ReceiveInfo");
    lib.retrieveCard = Find<NoArgs>(lib.m, "RetrieveCard");
    lib.ctrlIntr = Find<OneArg>(lib.m, "CtrlIntr");
    lib.dataAcquisition = Find<Fetch>(lib.m, "DataAcquisition");
    lib.testResult = Find<Counts>(lib.m, "TestResult");
    return lib;
}

// The virtual card at 736, interrupt operation (version 0x21, features 2),
// behind a counter of port operations.
struct Rig {
    sim::VirtualCard card;
    faults::CountingPort port{&card};
    int nextBulletin = 0;

    Rig() : card(Config()) { card.SetLogging(false); }
    static sim::CardConfig Config()
    {
        sim::CardConfig c;
        c.base = faults::kBase;
        c.version = 0x21;
        c.features = 2;
        return c;
    }
    void Queue(int n)
    {
        for (int i = 0; i < n; ++i)
            card.QueuePacket(faults::Bulletin(nextBulletin++));
    }
};

Rig* rig = nullptr;
const Library* lib = nullptr;

void StartUp()
{
    if (lib->Setup()) {
        CardSettings s = {};
        s.port = faults::kBase;
        s.irq = 10;
        s.magazine = 1;
        Expect(lib->TestPcVersionOn(&s) == 1, lib->name + " TestPcVersion finds the card");
        Find<TwoArgs>(lib->m, "Tuner")(faults::kBase + 1, 40);
    } else {
        // No configuration file: InitRcv's defaults, 736, line 10, magazine 1.
        char dir[MAX_PATH];
        GetWindowsDirectoryA(dir, MAX_PATH);
        DeleteFileA((std::string(dir) + "\\vxlrcv6.ini").c_str());
        Expect(lib->initRcv(nullptr, 2258) == 202, lib->name + " InitRcv finds the card");
    }
}

// Reception and a fresh call, after whatever went before.
void CheckIntact(const std::string& after)
{
    const std::string at = lib->name + " after " + after + ": ";
    // A card slow to accept: every byte of a fresh call is waited for (three
    // status reads each). A call that still carried the state of the one
    // unwound would write its bytes without waiting, or run out of budget.
    rig->card.Config().acceptDelay = 2;
    rig->port.Clear();
    lib->ctrlIntr(0);
    Expect(rig->port.operations == 2 * (1 + 3),
           at + "CtrlIntr(0) waits for both bytes (" + std::to_string(rig->port.operations) + " port operations)");
    // Every packet the card holds is a distinct record delivered unregistered.
    rig->card.Config().acceptDelay = 0;
    rig->Queue(5);
    const int32_t waiting = int32_t(rig->card.PendingPackets());
    const int32_t ready = lib->receiveInfo();
    InfoRecord r = {};
    Expect(ready == waiting && lib->dataAcquisition(ready - 1, &r) == 1 && r.Class == 4,
           at + "ReceiveInfo hands over the " + std::to_string(waiting) + " records waiting (" +
               std::to_string(ready) + ")");
}

// One call inside the caller's frame: an access violation is taken there.
void ExpectCaught(Call call, const std::string& what, bool insidePortScope)
{
    bool chainWhole = false;
    const DWORD code = CallCatching(call, nullptr, &chainWhole);
    char text[16];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(code));
    Expect(code == EXCEPTION_ACCESS_VIOLATION, lib->name + " " + what + ": caught exception " + text);
    Expect(chainWhole, lib->name + " " + what + ": the unwind left the caller's frame innermost");
    if (insidePortScope)
        Expect(portsToFault == 0, lib->name + " " + what + ": the fault came at the chosen port instruction");
    portsToFault = 0;
    CheckIntact(what);
}

void RunOn(const char* dll)
{
    Library l = Load(dll);
    Expect(l.m != nullptr, std::string(dll) + " loads");
    if (!l.m)
        return;
    Rig r;
    lib = &l;
    rig = &r;
    SetTrapDevice(&r.port);
    StartUp();
    CheckIntact("the start-up");

    // Bad addresses of the caller's: they fault where the library copies,
    // outside every port scope.
    r.Queue(1);
    lib->receiveInfo();
    ExpectCaught([](void*) { lib->dataAcquisition(0, static_cast<InfoRecord*>(unmappedPage)); },
                 "DataAcquisition into an unmapped buffer", false);
    ExpectCaught([](void*) { lib->testResult(static_cast<int32_t*>(unmappedPage), nullptr); },
                 "TestResult into an unmapped counter", false);
    if (l.Setup())
        ExpectCaught([](void*) { lib->TestPcVersionOn(static_cast<CardSettings*>(unmappedPage)); },
                     "TestPcVersion of an unmapped CardSettings", false);

    // Faults in the middle of port sequences, on a card that takes no byte:
    // both calls have given up waiting and write unwaited.
    r.card.Config().acceptDelay = sim::kNever;
    // 17 and 0 with their waits (2 x 30001); the write of 18 faults.
    portsToFault = 2 * 30001 + 1;
    ExpectCaught([](void*) { lib->retrieveCard(); }, "a fault in RetrieveCard", true);
    if (!l.Setup()) {
        // InitRcv's own scope and its TestPcVersion's: the card kind (3), three
        // queries (4 each), 0xC0, 9 with its eight waits (the queries were
        // answered), the rest of the decoder programming and its closing 0
        // unwaited (7); the write of 17 faults, between two commands (the
        // card has none half taken).
        r.card.Config().acceptDelay = sim::kNever;
        portsToFault = 3 + 3 * 4 + 1 + (1 + 8 * 30000) + 7 + 1;
        ExpectCaught([](void*) { lib->initRcv(nullptr, 2258); }, "a fault in InitRcv's TestPcVersion", true);
        StartUp();
    }
    // A packet read cut short by the fault, on a sound card: status query
    // (3), command 2 and its accept read, 10 bytes of (status, data); the
    // 11th byte's status read faults.
    r.card.Config().acceptDelay = 0;
    r.Queue(3);
    portsToFault = 3 + 2 + 10 * 2 + 1;
    ExpectCaught([](void*) { lib->receiveInfo(); }, "a fault in ReceiveInfo's packet read", true);

    // The whole budget: a card answering every handshake on the wait's
    // 29,999th status read keeps ReceiveInfo busy until its 2,000,000 port
    // operations are spent, not one fewer.
    r.card.Config().acceptDelay = 29998;
    r.card.Config().replyDelay = 29998;
    r.Queue(100);
    r.port.Clear();
    lib->receiveInfo();
    Expect(r.port.operations == faults::kCallBudget,
           l.name + " ReceiveInfo on a late card spends its whole budget (" + std::to_string(r.port.operations) +
               " port operations)");
    r.card.Config().acceptDelay = 0;
    r.card.Config().replyDelay = 0;
    SetTrapDevice(nullptr);
}

} // namespace

int main()
{
    // High up, out of the low megabytes that Wine's DOS support (loaded in
    // Windows 98 mode) treats as its own and fills in on first access.
    unmappedPage = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_TOP_DOWN, PAGE_NOACCESS);
    if (!unmappedPage) {
        std::printf("cannot reserve a page\n");
        return 2;
    }
    // Load both DLLs first: in Windows 98 mode they load the stand-in driver,
    // whose own port trap then sits behind the test's.
    HMODULE app = LoadLibraryA("VxlRcv.dll");
    HMODULE setup = LoadLibraryA("Tavcon6.dll");
    if (!app || !setup || !InstallPortTrap(nullptr) || !AddVectoredExceptionHandler(1, FaultAtChosenPort)) {
        std::printf("cannot load the DLLs or install the port trap\n");
        return 2;
    }
    RunOn("VxlRcv.dll");
    RunOn("Tavcon6.dll");
    std::printf("%s\n", failed ? "FAILED" : "ok");
    return failed ? 1 : 0;
}
