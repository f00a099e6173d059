// VxlCap: keeps what the card receives. Brings the card up as InitRcv does
// (the receiver library's own sources are built into this program), drains
// it on the driver's notification or on a timer, and writes every packet
// read, before any check, with its arrival time into a capture file
// (docs/capture-format.md).
//
//   VxlCap [--poll [MS]] [--seconds N] [--station TEXT] [--place TEXT] [FILE]
//                                                 (default FILE: capture.vxc)
//
// The file is written and put on the disk at least every half second; a
// clean end (Ctrl+C, --seconds) adds the closing record with the counts.
//
// Written in the library's own style (no C++ runtime beyond the C library)
// so that it runs on Windows 95: it imports only what that system exports.
#include <stdio.h>
#include <string.h>

#include "format/capture_format.h"
#include "capture/tap_program.h"
#include "receiver/card/detect.h"
#include "receiver/config/config_state.h"
#include "receiver/dll/library_state.h"
#include "receiver/packets/packets.h"
#include "receiver/port/card_port.h"

namespace {

using namespace tap;


constexpr int kPendingCapacity = 512;    // records buffered between writes
constexpr UINT_PTR kTickTimer = 1;
constexpr DWORD kTickMs = 500;           // live line, and the file written and flushed
constexpr const char* kDefaultFile = "capture.vxc";
constexpr const char* kProgramName = "VxlCap " VXLRCV_VERSION_STRING; // the header's program field
constexpr DWORD kMaxPollMs = 500;        // the file's half-second promise, and the card's FIFO kept short
constexpr double kSilenceWarningS = 10;  // nothing read by then: warn
constexpr int kDrainRounds = 20;         // polled: drains per tick while packets keep coming

struct Options {
    bool poll = false;
    DWORD pollMs = 20;
    double seconds = 0;                  // 0: until Ctrl+C
    const char* file = kDefaultFile;
    const char* station = "";            // free text (the system's code page)
    const char* place = "";
};

struct CaptureRun {
    Options options;
    HWND window = nullptr;
    UINT message = 0;
    HANDLE file = INVALID_HANDLE_VALUE;
    bool writeFailed = false;
    // time
    LARGE_INTEGER frequency = {};
    LARGE_INTEGER start = {};
    bool havePerformanceCounter = false;
    DWORD startTicks = 0;
    // what was read
    uint8_t pending[kPendingCapacity * kCaptureRecordSize] = {};
    int pendingCount = 0;
    uint32_t packets = 0;                // read from the card
    uint32_t cutShort = 0;               // packet reads that timed out part-way
    uint32_t markerErrors = 0;
    bool silenceWarned = false;
    uint32_t notifications = 0;
    uint64_t fileBytes = 0;
    // the live line's rate
    uint32_t lastPackets = 0;
    uint64_t lastUs = 0;
    double rate = 0;
    uint64_t lastTickUs = 0;
};

CaptureRun run;

uint64_t ElapsedUs()
{
    if (run.havePerformanceCounter) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        const uint64_t ticks = uint64_t(now.QuadPart - run.start.QuadPart);
        const uint64_t f = uint64_t(run.frequency.QuadPart);
        return ticks / f * 1000000u + ticks % f * 1000000u / f;
    }
    return uint64_t(GetTickCount() - run.startTicks) * 1000u;
}

// Microseconds since 1970-01-01 UTC.
uint64_t WallClockUs()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t hundredNs = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    constexpr uint64_t kUnixEpoch = 116444736000000000ull; // 1970 in 100 ns steps from 1601
    return hundredNs > kUnixEpoch ? (hundredNs - kUnixEpoch) / 10 : 0;
}

// Records written whole: what the file holds.
uint32_t RecordsInFile()
{
    if (run.fileBytes < uint64_t(kCaptureHeaderSize))
        return 0;
    return uint32_t((run.fileBytes - kCaptureHeaderSize) / kCaptureRecordSize);
}

bool WriteAll(const void* bytes, DWORD size)
{
    if (run.writeFailed)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(run.file, bytes, size, &written, nullptr);
    run.fileBytes += written;
    if (!ok || written != size) {
        // A full disk takes part of a write: cut the file back to its last
        // whole record, so that it holds exactly what the counts say.
        run.writeFailed = true;
        if (run.fileBytes > uint64_t(kCaptureHeaderSize)) {
            run.fileBytes = kCaptureHeaderSize + uint64_t(RecordsInFile()) * kCaptureRecordSize;
            LONG high = LONG(run.fileBytes >> 32);
            SetFilePointer(run.file, LONG(run.fileBytes & 0xFFFFFFFFu), &high, FILE_BEGIN);
            SetEndOfFile(run.file);
        }
        return false;
    }
    return true;
}

// Writes the buffered records; `flush` also puts them on the disk.
void WritePending(bool flush)
{
    if (run.pendingCount > 0)
        WriteAll(run.pending, DWORD(run.pendingCount * kCaptureRecordSize));
    run.pendingCount = 0;
    if (flush && !run.writeFailed)
        FlushFileBuffers(run.file);
}

void LiveLine()
{
    const uint64_t now = ElapsedUs();
    if (now > run.lastUs + 200000u) {
        const uint64_t span = now - run.lastUs;
        if (span > 0)
            run.rate = double(run.packets - run.lastPackets) * 1e6 / double(span);
        run.lastPackets = run.packets;
        run.lastUs = now;
    }
    if (!run.silenceWarned && run.packets == 0 && double(now) >= kSilenceWarningS * 1e6) {
        run.silenceWarned = true;
        fprintf(stderr, "\nwarning: nothing received in the first %.0f s: wrong channel or magazine, or no station on "
                        "air (check the settings with Tavcon.exe)\n",
                kSilenceWarningS);
    }
    printf("\r%7.1f s  packets %lu  marker errors %lu  rate %6.1f/s  file %lu KB ", double(now) / 1e6,
           (unsigned long)run.packets, (unsigned long)run.markerErrors, run.rate,
           (unsigned long)((run.fileBytes + 1023) / 1024));
    fflush(stdout);
}

bool TimeIsUp() { return run.options.seconds > 0 && double(ElapsedUs()) >= run.options.seconds * 1e6; }

void Tick()
{
    run.lastTickUs = ElapsedUs();
    WritePending(true);
    LiveLine();
    if (TimeIsUp() || run.writeFailed)
        stopRequested = 1;
}

void Drain()
{
    ReceiveInfo(); // the records themselves are not wanted: this empties StagingBuffer
}

// Polled: a drain stops at a full StagingBuffer (200 new packets); drain on
// while the card keeps handing packets over, so that its FIFO empties.
void DrainAll()
{
    for (int round = 0; round < kDrainRounds; ++round) {
        const uint32_t before = run.packets;
        Drain();
        if (run.packets == before)
            break;
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == run.message && run.message != 0) {
        ++run.notifications;
        CtrlIntr(0);
        Drain();
        CtrlIntr(1);
        // A steady stream of notifications can hold the timer message back.
        if (ElapsedUs() >= run.lastTickUs + kTickMs * 1000u)
            Tick();
        return 0;
    }
    if (message == WM_TIMER && wParam == kTickTimer) {
        Tick();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void Usage()
{
    fputs("usage: VxlCap [--poll [MS]] [--seconds N] [--station TEXT] [--place TEXT] [FILE]\n"
          "  --poll [MS]     read every MS milliseconds (1 to 500, default 20) instead of on the driver's\n"
          "                  notification\n"
          "  --seconds N     stop after N seconds (default: at Ctrl+C)\n"
          "  --station TEXT  the station received, kept in the file's header (up to 64 bytes)\n"
          "  --place TEXT    where it was received (up to 64 bytes)\n"
          "  FILE            the capture file to write (default capture.vxc)\n",
          stderr);
}

// A decimal number such as 5, 0.5 or 12.25: digits with at most one
// decimal point; false for anything else. Converted by MSVCRT.DLL's sscanf
// (the program is compiled without MinGW's own stdio, whose strtod it does
// not link).
bool ParseOptions(int argc, char** argv, Options* o)
{
    bool fileGiven = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (strcmp(a, "--poll") == 0) {
            o->poll = true;
            double ms;
            if (i + 1 < argc && ParseNumber(argv[i + 1], &ms)) {
                ++i;
                if (ms > kMaxPollMs)
                    return false;
                o->pollMs = ms < 1 ? 1 : DWORD(ms);
            }
        } else if (strcmp(a, "--seconds") == 0) {
            if (i + 1 >= argc || !ParseNumber(argv[i + 1], &o->seconds))
                return false;
            ++i;
        } else if ((strcmp(a, "--station") == 0 || strcmp(a, "--place") == 0) && i + 1 < argc) {
            const char* text = argv[++i];
            if (strlen(text) > size_t(kCaptureTextSize))
                return false;
            (a[2] == 's' ? o->station : o->place) = text;
        } else if (a[0] == '-' || fileGiven) {
            return false;
        } else {
            o->file = a;
            fileGiven = true;
        }
    }
    return true;
}

} // namespace

// Every packet the drain reads, before the marker and repeat checks.
void OnPacketRead(const uint8_t* packet)
{
    CaptureRecord r;
    r.offsetUs = ElapsedUs();
    memcpy(r.packet, packet, kCapturePacketSize);
    EncodeCaptureRecord(r, run.pending + run.pendingCount * kCaptureRecordSize);
    ++run.packets;
    if (packet[0] != kPacketMarker)
        ++run.markerErrors;
    if (++run.pendingCount == kPendingCapacity)
        WritePending(false);
}

void OnPacketCutShort() { ++run.cutShort; }

namespace {

void CopyText(char* to, size_t size, const char* text)
{
    size_t n = strlen(text);
    if (n > size - 1)
        n = size - 1;
    memcpy(to, text, n);
    to[n] = 0;
}

// The file's header: the card and its settings, the PC's clock, time zone
// and system, what the user said of the station.
void FillHeader(CaptureHeader* h)
{
    const CardSettings& s = ConfigRoom.Settings;
    h->port = s.port;
    h->irq = s.irq;
    h->magazine = s.magazine;
    h->region = s.region;
    h->channel = ConfigRoom.TvChannel;
    h->cardKind = s.kindCode;
    h->flags = (run.options.poll ? kCapturePolled : 0) | (CardRoom.InterruptOperation ? kCaptureInterruptOperation : 0);
    if (run.havePerformanceCounter) {
        h->clock = kClockPerformanceCounter;
        const uint64_t f = uint64_t(run.frequency.QuadPart);
        h->resolutionNs = uint32_t((1000000000u + f - 1) / f);
    } else {
        // The tick count's step, measured (55 ms on Windows 95, 10 to 16 ms on NT).
        h->clock = kClockTickCount;
        DWORD first = GetTickCount(), a = first, b = first;
        while ((a = GetTickCount()) == first && a - first < 200) {
        }
        while ((b = GetTickCount()) == a && b - a < 200) {
        }
        h->resolutionNs = (b - a) * 1000000u;
    }
    TIME_ZONE_INFORMATION zone;
    const DWORD z = GetTimeZoneInformation(&zone);
    if (z != TIME_ZONE_ID_INVALID) {
        // UTC = local time + bias, the bias of the season in force added.
        LONG bias = zone.Bias;
        if (z == TIME_ZONE_ID_DAYLIGHT)
            bias += zone.DaylightBias;
        else if (z == TIME_ZONE_ID_STANDARD)
            bias += zone.StandardBias;
        h->timeZoneMinutes = int16_t(-bias);
    }
    OSVERSIONINFOA v = {};
    v.dwOSVersionInfoSize = sizeof v;
    if (GetVersionExA(&v)) {
        // Windows 98 gives its service letter as " A ".
        char* extra = v.szCSDVersion;
        while (*extra == ' ')
            ++extra;
        for (size_t n = strlen(extra); n > 0 && extra[n - 1] == ' '; --n)
            extra[n - 1] = 0;
        // MSVCRT.DLL's _snprintf: no terminating zero when it cuts the text off.
        _snprintf(h->system, sizeof h->system - 1, "%s %lu.%lu.%lu%s%s",
                  v.dwPlatformId == VER_PLATFORM_WIN32_NT ? "Windows NT" : "Windows", (unsigned long)v.dwMajorVersion,
                  (unsigned long)v.dwMinorVersion, (unsigned long)(v.dwBuildNumber & 0xFFFF), *extra ? " " : "", extra);
        h->system[sizeof h->system - 1] = 0;
    }
    CopyText(h->program, sizeof h->program, kProgramName);
    CopyText(h->station, sizeof h->station, run.options.station);
    CopyText(h->place, sizeof h->place, run.options.place);
    h->startUs = WallClockUs();
}

// vxlrcv6.ini in the Windows directory, as InitRcv reads it.
bool ConfigurationExists(char* path, size_t size)
{
    char dir[MAX_PATH] = "";
    GetWindowsDirectoryA(dir, sizeof dir);
    CopyText(path, size, dir);
    const size_t n = strlen(path);
    CopyText(path + n, size - n, "\\vxlrcv6.ini");
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// --- the steps of a capture ---------------------------------------------------

// The notification window, unless polled; false with a message when it cannot be made.
bool PrepareNotification()
{
    return run.options.poll || tap::PrepareNotification(WindowProc, "VxlCap", &run.window, &run.message);
}

// Brings the card up as InitRcv does; returns the exit code (kExitOk to go on).
int StartCard()
{
    char iniPath[MAX_PATH + 16];
    if (!ConfigurationExists(iniPath, sizeof iniPath))
        fprintf(stderr, "warning: %s is absent: the library's defaults are used (port 2E0, interrupt line 10, channel "
                        "40, magazine 1); set the card up with Tavcon.exe first\n",
                iniPath);
    const int32_t found = InitRcv(run.window, run.message);
    const int rc = ExplainInit(found);
    if (rc != kExitOk) {
        // A card that answered was set up: leave it idle. No card, or a port
        // that is not the card's: nothing to put back.
        if (found != 0 && IsCardBase(ConfigRoom.Settings.port))
            RetrieveCard();
        return rc;
    }
    // Without the driver, or with a card that works without interrupts, no
    // notification ever comes: read on the timer instead.
    if (!run.options.poll && (CardRoom.DriverHandle == INVALID_HANDLE_VALUE || !CardRoom.InterruptOperation)) {
        fprintf(stderr, "note: %s; reading every %lu ms instead\n",
                CardRoom.DriverHandle == INVALID_HANDLE_VALUE ? "the driver \\\\.\\VXLRCV.VXD did not open"
                                                         : "the card works without interrupts",
                (unsigned long)run.options.pollMs);
        run.options.poll = true;
    }
    return kExitOk;
}

// Creates the file and writes its header, the clock started with it;
// returns the exit code (kExitOk to go on; otherwise the card is idle again).
int CreateCaptureFile()
{
    run.file = CreateFileA(run.options.file, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (run.file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "error: cannot create %s (Windows error %lu)\n", run.options.file,
                (unsigned long)GetLastError());
        RetrieveCard();
        return kExitFile;
    }
    run.havePerformanceCounter = QueryPerformanceFrequency(&run.frequency) && run.frequency.QuadPart > 0;
    CaptureHeader h;
    FillHeader(&h);
    uint8_t header[kCaptureHeaderSize];
    EncodeCaptureHeader(h, header);
    if (run.havePerformanceCounter)
        QueryPerformanceCounter(&run.start);
    run.startTicks = GetTickCount();
    if (!WriteAll(header, sizeof header)) {
        fprintf(stderr, "error: cannot write %s (Windows error %lu)\n", run.options.file,
                (unsigned long)GetLastError());
        CloseHandle(run.file);
        RetrieveCard();
        return kExitFile;
    }
    FlushFileBuffers(run.file);
    return kExitOk;
}

// The first line: the card as vxlcap-info prints it from the header (its kind code).
void Announce()
{
    const CardSettings& s = ConfigRoom.Settings;
    printf("card kind code %lX at port %X, interrupt line %ld, channel %ld, magazine %ld; capturing to %s (%s)\n",
           (unsigned long)s.kindCode, s.port, (long)s.irq, (long)ConfigRoom.TvChannel, (long)s.magazine, run.options.file,
           run.options.poll ? "polled" : "on the driver's notification");
    fflush(stdout);
}

// Reads on the timer until Ctrl+C or --seconds; the file is put on the
// disk at every tick, never waited past.
void CapturePolled()
{
    CtrlIntr(0);
    while (!stopRequested) {
        DrainAll();
        if (ElapsedUs() >= run.lastTickUs + kTickMs * 1000u)
            Tick();
        if (TimeIsUp())
            break;
        const uint64_t now = ElapsedUs(), tick = run.lastTickUs + kTickMs * 1000u;
        DWORD wait = run.options.pollMs;
        if (tick > now && (tick - now) / 1000u < wait)
            wait = DWORD((tick - now) / 1000u) + 1;
        Sleep(wait);
    }
    CtrlIntr(1);
}

// Reads on the driver's notifications (WindowProc), the tick on a timer.
void CaptureOnNotifications()
{
    SetTimer(run.window, kTickTimer, kTickMs, nullptr);
    MSG msg;
    while (!stopRequested && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    KillTimer(run.window, kTickTimer);
}

// The card idle, the rest written, the closing record with the counts
// after a clean end; the last line, and the exit code.
int Finish()
{
    RetrieveCard();
    WritePending(true);
    const uint64_t endUs = ElapsedUs();
    if (!run.writeFailed) {
        CaptureClosing c;
        c.packets = RecordsInFile();
        c.cutShort = run.cutShort;
        c.fifoLost = kCountUnknown; // the card does not tell
        c.endUs = endUs;
        uint8_t closing[kCaptureRecordSize];
        EncodeCaptureClosing(c, closing);
        if (WriteAll(closing, sizeof closing))
            FlushFileBuffers(run.file);
    }
    LiveLine();
    const bool failed = run.writeFailed;
    CloseHandle(run.file);
    const uint32_t inFile = RecordsInFile() - (failed ? 0 : 1);
    printf("\ncaptured %lu packets (%lu marker errors, %lu cut short, %lu notifications) in %.1f s to %s, %lu "
           "bytes%s\n",
           (unsigned long)inFile, (unsigned long)run.markerErrors, (unsigned long)run.cutShort,
           (unsigned long)run.notifications, double(endUs) / 1e6, run.options.file, (unsigned long)run.fileBytes,
           failed ? "" : ", closed");
    if (failed) {
        fprintf(stderr, "error: writing %s failed (disk full?); the file holds the first %lu of the %lu packets read, "
                        "without a closing record\n",
                run.options.file, (unsigned long)inFile, (unsigned long)run.packets);
        return kExitFile;
    }
    if (run.packets == 0)
        fprintf(stderr, "warning: nothing was received: wrong channel or magazine, or no station on air\n");
    return kExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    if (!ParseOptions(argc, argv, &run.options)) {
        Usage();
        return kExitUsage;
    }
    // What the library's entry point does when an application loads it.
    OnLibraryEntry(DLL_PROCESS_ATTACH);
    if (!PrepareNotification())
        return kExitNoWindow;
    int rc = StartCard();
    if (rc == kExitOk)
        rc = CreateCaptureFile();
    if (rc != kExitOk)
        return rc;
    Announce();
    SetConsoleCtrlHandler(ConsoleHandler, TRUE);
    if (run.options.poll)
        CapturePolled();
    else
        CaptureOnNotifications();
    return Finish();
}
