// vxlrcv.vxd, the stand-in for the card's kernel driver under Wine.
//
// Wine in Windows 98 mode loads this module when a library opens
// "\\.\VXLRCV.VXD" and routes DeviceIoControl on that handle to the export
// of the same name. On load the module builds the virtual card from the file
// named by VXL_CARD_CONFIG (defaults without it), puts it behind the port
// trap, and starts a thread that runs the card's clock in real time and
// posts the registered message when the card raises its interrupt line.
//
// Requests (input: window, message, IRQ, 12 bytes):
//   1  hook the line: post `message` to `window` when the card interrupts on it
//   2  re-arm: the next interrupt is posted again (window field ignored)
//   3  give the line of the record back: nothing more is posted
// One message is posted per interrupt; the next needs request 2 (or 1).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/rig/port_trap.h"
#include "sim/rig/vxd/vxd_probe.h"
#include "sim/card_setup.h"
#include "sim/carousel/default_broadcast.h"

namespace {

constexpr DWORD kRequestRegister = 1;
constexpr DWORD kRequestRearm = 2;
constexpr DWORD kRequestRestore = 3;
constexpr DWORD kClockTickMs = 5;
constexpr const char* kConfigVariable = "VXL_CARD_CONFIG";
constexpr const char* kLogVariable = "VXL_DRIVER_LOG";

struct Notification {
    bool registered = false;
    HWND window = nullptr;
    UINT message = 0;
    uint32_t irq = 0;
    bool armed = false;
    uint32_t posts = 0;
    uint32_t restoredIrq = 0;
};

struct DriverState {
    CRITICAL_SECTION lock;
    sim::VirtualRig* rig = nullptr;
    Notification notify;
    uint32_t requests[4] = {};
    VxdRecord last[4] = {};
    uint32_t badRequests = 0;
    bool configOk = true;
    FILE* log = nullptr;
    std::string logPath;
    uint64_t advancedUs = 0;
    bool stepLogged = false; // the first step of a replay's time stamps, logged once
};

DriverState driver;

class Guard {
public:
    Guard() { EnterCriticalSection(&driver.lock); }
    ~Guard() { LeaveCriticalSection(&driver.lock); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// The trap runs on the application's threads, the clock on ours.
class LockedCard : public PortHandler {
public:
    void Out(uint16_t port, uint8_t value) override
    {
        Guard g;
        driver.rig->Card().Out(port, value);
    }
    uint8_t In(uint16_t port) override
    {
        Guard g;
        return driver.rig->Card().In(port);
    }
};

LockedCard lockedCard;

void Log(const char* format, ...)
{
    if (!driver.log)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(driver.log, format, args);
    va_end(args);
    std::fputc('\n', driver.log);
    std::fflush(driver.log);
}

// Unix paths from the test's environment reach the files through Wine's Z: drive.
std::string WindowsPath(std::string path)
{
    if (!path.empty() && path[0] == '/')
        return "Z:" + path;
    return path;
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The broadcast of a station that names no packets file: the default
// broadcast (sim/carousel/) with the station's market options, or the
// classic carousel; other names send placeholder packets.
const sim::BroadcastFactory Broadcast = [](const sim::StationEntry& entry) {
    return sim::BroadcastByName(entry.broadcast, entry.station, entry.market);
};

// Called with the lock held: the first step of a replayed capture's time
// stamps, once, as the replay meets it: in the log, and on the program's
// standard error, where whoever runs the replay sees it.
void LogReplayStep()
{
    if (driver.stepLogged)
        return;
    for (const sim::Station& station : driver.rig->Stations())
        if (station.ReplaySteps() != 0) {
            const sim::ReplayStep& step = station.FirstReplayStep();
            driver.stepLogged = true;
            Log("replay step: record %llu stamped %llu us after %llu us (played one TV line after the packet before)",
                (unsigned long long)step.record, (unsigned long long)step.toUs, (unsigned long long)step.fromUs);
            std::fprintf(stderr,
                         "vxlrcv.vxd: warning: the capture's record %llu is stamped %llu.%06llu s, %s the %llu.%06llu s "
                         "of the record before it: it plays one TV line after the packet before, as does every later "
                         "record whose stamp steps back or more than a day ahead\n",
                         (unsigned long long)step.record, (unsigned long long)(step.toUs / 1000000),
                         (unsigned long long)(step.toUs % 1000000),
                         step.toUs < step.fromUs ? "before" : "more than a day after",
                         (unsigned long long)(step.fromUs / 1000000), (unsigned long long)(step.fromUs % 1000000));
            std::fflush(stderr);
            return;
        }
}

// Called with the lock held.
void PostIfInterrupting()
{
    Notification& n = driver.notify;
    sim::VirtualCard& card = driver.rig->Card();
    if (!n.registered || !n.armed || !card.IrqAsserted() || uint32_t(card.Config().irq) != n.irq)
        return;
    n.armed = false;
    ++n.posts;
    PostMessageA(n.window, n.message, WPARAM(n.irq), 0);
    Log("post window=%08lX message=%u irq=%u", (unsigned long)(uintptr_t)n.window, n.message, n.irq);
}

DWORD WINAPI RunClock(LPVOID)
{
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (;;) {
        Sleep(kClockTickMs);
        QueryPerformanceCounter(&now);
        uint64_t elapsedUs = uint64_t(double(now.QuadPart - start.QuadPart) * 1e6 / double(frequency.QuadPart));
        Guard g;
        if (elapsedUs > driver.advancedUs) {
            driver.rig->Card().Advance(elapsedUs - driver.advancedUs);
            driver.advancedUs = elapsedUs;
        }
        LogReplayStep();
        PostIfInterrupting();
    }
    return 0;
}

void Start()
{
    InitializeCriticalSection(&driver.lock);
    sim::RigConfig config = sim::DefaultRigConfig();
    // The default station sends the default broadcast at its own rate and
    // bit-error rate; station lines in the file replace it.
    sim::StationEntry station;
    station.station = sim::DefaultBroadcastStation();
    config.stations = {station};
    std::string error;
    std::string configPath = Environment(kConfigVariable);
    bool badCapture = false;
    if (!configPath.empty()) {
        // A file that fails part way leaves the defaults whole; but a capture
        // that cannot be played leaves no card at all, so that nobody takes
        // the default broadcast for the recording.
        sim::RigConfig read = config;
        driver.configOk = sim::LoadRigConfig(WindowsPath(configPath), &read, &error, &badCapture);
        if (driver.configOk)
            config = read;
        else if (badCapture)
            config.card.present = false;
    }
    std::string logPath = Environment(kLogVariable);
    if (logPath.empty())
        logPath = config.driverLog;
    if (!logPath.empty()) {
        driver.logPath = WindowsPath(logPath);
        driver.log = std::fopen(driver.logPath.c_str(), "w");
    }
    if (badCapture)
        Log("error: config %s: %s (the card answers as absent)", configPath.c_str(), error.c_str());
    else if (!driver.configOk)
        Log("config %s: %s (defaults used)", configPath.c_str(), error.c_str());
    driver.rig = new sim::VirtualRig(config, Broadcast);
    Log("load port=%u kind=%u irq=%d stations=%u", config.card.base, config.card.kind, config.card.irq,
        unsigned(config.stations.size()));
    for (const sim::StationEntry& entry : config.stations)
        if (!entry.captureFile.empty())
            Log("replay %s on channel %d magazine %d, speed %g, %s, gaps %s", entry.captureFile.c_str(),
                entry.station.channel, entry.station.magazine, entry.speed, entry.loop ? "in a loop" : "once",
                entry.maxGapS > 0 ? (std::to_string(entry.maxGapS) + " s at most").c_str() : "as recorded");
    InstallPortTrap(&lockedCard);

    // The clock thread runs this module's code until the process ends: pin
    // the module so that closing the device handle never unloads it.
    HMODULE pinned;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&Start), &pinned);
    HANDLE thread = CreateThread(nullptr, 0, RunClock, nullptr, 0, nullptr);
    if (thread)
        CloseHandle(thread);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        Start();
    } else if (reason == DLL_PROCESS_DETACH && driver.rig) {
        // What the card got and handed over, for scripts that check a
        // program's statistics. The clock thread is gone: no lock.
        uint64_t passed = 0, bitErrors = 0, steps = 0;
        for (const sim::Station& station : driver.rig->Stations()) {
            passed += station.Passed();
            bitErrors += station.BitErrors();
            steps += station.ReplaySteps();
        }
        // The program's exit may have closed the C runtime's streams by now:
        // append with the system's calls.
        // The card's state as the program left it ends the line.
        const sim::VirtualCard& card = driver.rig->Card();
        char line[400];
        int n = std::snprintf(line, sizeof line,
                              "unload station_packets=%llu bit_errors=%llu packets_read=%llu lost=%llu pending=%llu posts=%u"
                              " decoder_mode=%u decoder_magazine=%u interrupt_operation=%u interrupt_requests=%u"
                              " fifo=%llu replay_steps=%llu\r\n",
                              (unsigned long long)passed, (unsigned long long)bitErrors,
                              (unsigned long long)card.PacketsRead(), (unsigned long long)card.LostPackets(),
                              (unsigned long long)card.PendingPackets(),
                              driver.notify.posts, unsigned(card.Decoder().mode()), unsigned(card.Decoder().magazine()),
                              unsigned(card.InterruptOperation()), unsigned(card.InterruptRequests()),
                              (unsigned long long)card.Config().fifoCapacity, (unsigned long long)steps);
        HANDLE file = INVALID_HANDLE_VALUE;
        if (!driver.logPath.empty())
            file = CreateFileA(driver.logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            SetFilePointer(file, 0, nullptr, FILE_END);
            WriteFile(file, line, DWORD(n > 0 ? n : 0), &written, nullptr);
            CloseHandle(file);
        }
    }
    return TRUE;
}

extern "C" BOOL WINAPI VxdDeviceIoControl(DWORD code, LPVOID input, DWORD inputSize, LPVOID, DWORD,
                                          LPDWORD bytesReturned, LPOVERLAPPED)
{
    if (bytesReturned)
        *bytesReturned = 0;
    Guard g;
    driver.requests[code <= kRequestRestore ? code : 0]++;
    if (!input || inputSize != sizeof(VxdRecord)) {
        ++driver.badRequests;
        Log("request %lu with %lu input bytes refused", (unsigned long)code, (unsigned long)inputSize);
        return FALSE;
    }
    VxdRecord record;
    std::memcpy(&record, input, sizeof record);
    driver.last[code <= kRequestRestore ? code : 0] = record;
    Notification& n = driver.notify;
    Log("request %lu window=%08X message=%u irq=%u", (unsigned long)code, record.window, record.message, record.irq);
    switch (code) {
    case kRequestRegister:
        n.registered = true;
        n.window = reinterpret_cast<HWND>(uintptr_t(record.window));
        n.message = record.message;
        n.irq = record.irq;
        n.armed = true;
        break;
    case kRequestRearm:
        n.armed = true;
        break;
    case kRequestRestore:
        if (n.registered && n.irq == record.irq) {
            n.registered = false;
            n.armed = false;
        }
        n.restoredIrq = record.irq;
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

extern "C" int __stdcall VxdProbe(VxdSnapshot* s)
{
    if (!s || s->size != sizeof(VxdSnapshot))
        return 0;
    Guard g;
    sim::VirtualRig& rig = *driver.rig;
    sim::VirtualCard& card = rig.Card();
    for (int i = 0; i < 4; ++i) {
        s->requests[i] = driver.requests[i];
        s->last[i] = driver.last[i];
    }
    s->badRequests = driver.badRequests;
    const Notification& n = driver.notify;
    s->registered = n.registered;
    s->window = uint32_t(uintptr_t(n.window));
    s->message = n.message;
    s->irq = n.irq;
    s->armed = n.armed;
    s->posts = n.posts;
    s->restoredIrq = n.restoredIrq;
    s->cardIrq = uint32_t(card.Config().irq);
    s->interruptOperation = card.InterruptOperation();
    s->interruptRequests = card.InterruptRequests();
    s->irqAsserted = card.IrqAsserted();
    s->decoderProgrammed = card.Decoder().programmed;
    s->decoderMode = card.Decoder().mode();
    s->decoderMagazine = card.Decoder().magazine();
    s->pendingPackets = uint32_t(card.PendingPackets());
    s->packetsRead = uint32_t(card.PacketsRead());
    s->tuned = rig.Tuner().Tuned();
    s->tunedPictureKHz = uint32_t(rig.Tuner().Setting().pictureMHz * 1000.0 + 0.5);
    uint64_t passed = 0;
    for (const sim::Station& station : rig.Stations())
        passed += station.Passed();
    s->stationPackets = uint32_t(passed);
    s->clockUs = card.Now();
    s->trappedAccesses = uint32_t(TrappedAccesses());
    s->configOk = driver.configOk;
    return 1;
}
