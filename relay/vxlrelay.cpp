// VxlRelay: the card PC's relay to the terminals of a LAN. Brings the card
// up as InitRcv does (the receiver library's own sources with the capture
// program's packet tap are built in), drains it on the driver's
// notification or on a timer, and sends every packet the card hands over,
// before any check, in UDP datagrams (receiver/net/datagram.h, docs/lan.md)
// to the subnet's broadcast address or a multicast group. Terminals run
// the network build of the library (net/VxlRcv.dll) in place of the card's.
//
//   VxlRelay [--poll [MS]] [--seconds N] [--flush-ms MS] [--record FILE] [--records FILE]
//
// Port, destination and key come from vxlrcv6.ini's network section (the
// key is never shown). A datagram goes out when it holds 35 packets, or
// --flush-ms (default 100) after its first packet. --record FILE keeps
// every datagram sent, as sent (a 2-byte length, low byte first, then the
// datagram), for a comparison of what terminals received. --records FILE
// writes the records the library delivers here, on the card PC, one line
// of 114 hexadecimal digits each (as vxlnet-terminal writes a terminal's):
// what a receiver with the card gets from the same packets.
//
// Winsock 1.1 (WSOCK32.DLL) only: multicast with the 1.1 option numbers
// (IP_MULTICAST_TTL 3, platform/winsock_api.h), so that the program runs
// on every Windows 95.
#include <stdio.h>
#include <string.h>

#include "platform/winsock_api.h"
#include "capture/tap_program.h"
#include "receiver/card/detect.h"
#include "receiver/config/config_keys.h"
#include "receiver/config/config_state.h"
#include "receiver/dll/library_state.h"
#include "receiver/net/datagram.h"
#include "receiver/net/net_keys.h"
#include "receiver/packets/packets.h"
#include "receiver/port/card_port.h"

namespace {

using namespace tap;


constexpr UINT_PTR kTickTimer = 1;
constexpr DWORD kTickMs = 50;          // flushes and the live line
constexpr DWORD kLineMs = 500;
constexpr int kDrainRounds = 20;       // polled: drains per tick while packets keep coming
constexpr uint16_t kWinsockVersion = 0x0101;
constexpr int kMulticastTtl = 1;       // the LAN only: routers do not pass it on

struct Options {
    bool poll = false;
    DWORD pollMs = 20;
    double seconds = 0;
    DWORD flushMs = 100;
    const char* record = nullptr;
    const char* records = nullptr;
};

struct RelayRun {
    Options options;
    HWND window = nullptr;
    UINT message = 0;
    SOCKET socket = INVALID_SOCKET;
    sockaddr_in to = {};
    bool keyed = false;
    HmacKey key = {};
    DatagramHeader header;
    uint8_t datagram[kDatagramMaxBytes] = {};
    int pending = 0;                   // packets in `datagram`
    DWORD firstPendingTicks = 0;
    DWORD startTicks = 0;
    DWORD lastLineTicks = 0;
    HANDLE record = INVALID_HANDLE_VALUE;
    // counts
    uint32_t packets = 0;              // relayed (every packet the card handed over)
    uint32_t datagrams = 0;
    uint32_t sendFailures = 0;
    uint32_t notifications = 0;
    uint32_t delivered = 0;            // records the library delivered here
    FILE* records = nullptr;
    bool recordFailed = false;
};

RelayRun run;

DWORD Elapsed() { return GetTickCount() - run.startTicks; }

void Send()
{
    if (run.pending == 0)
        return;
    run.header.packets = uint8_t(run.pending);
    ++run.header.sequence;
    const int size = SealDatagram(run.datagram, run.header, run.keyed ? &run.key : nullptr);
    if (sendto(run.socket, reinterpret_cast<const char*>(run.datagram), size, 0,
               reinterpret_cast<const sockaddr*>(&run.to), sizeof run.to) != size)
        ++run.sendFailures;
    ++run.datagrams;
    if (run.record != INVALID_HANDLE_VALUE && !run.recordFailed) {
        uint8_t length[2] = {uint8_t(size), uint8_t(size >> 8)};
        DWORD written = 0;
        if (!WriteFile(run.record, length, 2, &written, nullptr) || written != 2 ||
            !WriteFile(run.record, run.datagram, DWORD(size), &written, nullptr) || written != DWORD(size))
            run.recordFailed = true;
    }
    run.pending = 0;
}

void FlushIfDue()
{
    if (run.pending > 0 && GetTickCount() - run.firstPendingTicks >= run.options.flushMs)
        Send();
}

void LiveLine()
{
    printf("\r%7.1f s  packets relayed %lu  datagrams %lu  send failures %lu ", double(Elapsed()) / 1000.0,
           (unsigned long)run.packets, (unsigned long)run.datagrams, (unsigned long)run.sendFailures);
    fflush(stdout);
}

bool TimeIsUp() { return run.options.seconds > 0 && double(Elapsed()) >= run.options.seconds * 1000.0; }

void Tick()
{
    FlushIfDue();
    if (GetTickCount() - run.lastLineTicks >= kLineMs) {
        run.lastLineTicks = GetTickCount();
        LiveLine();
    }
    if (TimeIsUp())
        stopRequested = 1;
}

// The packets go out through the tap; the records delivered here are
// counted (and written with --records).
void Drain()
{
    const int n = ReceiveInfo();
    for (int i = 0; i < n; ++i) {
        InfoRecord r;
        if (!DataAcquisition(i, &r))
            continue;
        ++run.delivered;
        if (run.records) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(&r);
            for (size_t k = 0; k < sizeof r; ++k)
                fprintf(run.records, "%02x", b[k]);
            fputc('\n', run.records);
        }
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == run.message && run.message != 0) {
        ++run.notifications;
        CtrlIntr(0);
        Drain();
        CtrlIntr(1);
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
    fputs("usage: VxlRelay [--poll [MS]] [--seconds N] [--flush-ms MS] [--record FILE]\n"
          "  --poll [MS]      read the card every MS milliseconds (1 to 500, default 20) instead of on the\n"
          "                   driver's notification\n"
          "  --seconds N      stop after N seconds (default: at Ctrl+C)\n"
          "  --flush-ms MS    send a datagram at most MS milliseconds (10 to 1000, default 100) after its\n"
          "                   first packet, full or not\n"
          "  --record FILE    keep every datagram sent in FILE\n"
          "  --records FILE   write the records delivered here (on the card PC), one hexadecimal line each\n"
          "The port, the destination (broadcast address or multicast group) and the key come from the\n"
          "section [" VXL_SECTION_NETWORK "] of vxlrcv6.ini (docs/lan.md).\n",
          stderr);
}

bool ParseOptions(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        double v = 0;
        if (strcmp(a, "--poll") == 0) {
            o->poll = true;
            if (i + 1 < argc && ParseNumber(argv[i + 1], &v)) {
                ++i;
                if (v > 500)
                    return false;
                o->pollMs = v < 1 ? 1 : DWORD(v);
            }
        } else if (strcmp(a, "--seconds") == 0) {
            if (i + 1 >= argc || !ParseNumber(argv[i + 1], &o->seconds))
                return false;
            ++i;
        } else if (strcmp(a, "--flush-ms") == 0) {
            if (i + 1 >= argc || !ParseNumber(argv[i + 1], &v) || v < 10 || v > 1000)
                return false;
            o->flushMs = DWORD(v);
            ++i;
        } else if (strcmp(a, "--record") == 0 && i + 1 < argc) {
            o->record = argv[++i];
        } else if (strcmp(a, "--records") == 0 && i + 1 < argc) {
            o->records = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

// The network section: port, destination and key. The key's text and bytes
// are wiped once the HMAC's states are made; nothing prints them.
int ReadNetwork(char* where, size_t whereSize)
{
    const char* file = VXL_CONFIG_FILE_FIRST;
    const int port = (int)GetPrivateProfileIntA(VXL_SECTION_NETWORK, VXL_KEY_NET_PORT, kRelayDefaultPort, file);
    if (port < 1 || port > 65535) {
        fprintf(stderr, "error: bad configuration: %s=%d is not a UDP port (1 to 65535)\n", VXL_KEY_NET_PORT, port);
        return kExitBadConfig;
    }
    char group[kNetAddressSize], broadcast[kNetAddressSize];
    GetPrivateProfileStringA(VXL_SECTION_NETWORK, VXL_KEY_GROUP, "", group, sizeof group, file);
    GetPrivateProfileStringA(VXL_SECTION_NETWORK, VXL_KEY_BROADCAST, "255.255.255.255", broadcast, sizeof broadcast,
                             file);
    const char* destination = group[0] ? group : broadcast;
    const u_long address = inet_addr(destination);
    const uint32_t first = ntohl(address) >> 24;
    if ((group[0] && (first < 224 || first > 239)) || (!group[0] && (address == INADDR_NONE) &&
                                                        strcmp(broadcast, "255.255.255.255") != 0) ||
        address == INADDR_ANY) {
        fprintf(stderr, "error: bad configuration: %s=%s is not a %s address\n",
                group[0] ? VXL_KEY_GROUP : VXL_KEY_BROADCAST, destination, group[0] ? "multicast group" : "broadcast");
        return kExitBadConfig;
    }
    run.to.sin_family = AF_INET;
    run.to.sin_port = htons(u_short(port));
    run.to.sin_addr.s_addr = address;
    _snprintf(where, whereSize - 1, "%s %s port %d", group[0] ? "multicast group" : "broadcast", destination, port);
    where[whereSize - 1] = 0;

    char text[kNetKeyTextSize];
    uint8_t secret[kNetKeyMaxBytes];
    GetPrivateProfileStringA(VXL_SECTION_NETWORK, VXL_KEY_KEY, "", text, sizeof text, file);
    const int bytes = ParseKeyText(text, secret);
    WipeSecret(text, sizeof text);
    if (bytes < 0) {
        WipeSecret(secret, sizeof secret);
        fprintf(stderr, "error: bad configuration: %s must be 32 to 64 hexadecimal digits (an even number), or "
                        "empty for no keyed check\n",
                VXL_KEY_KEY);
        return kExitBadConfig;
    }
    if (bytes > 0) {
        HmacSetKey(&run.key, secret, size_t(bytes));
        run.keyed = true;
    }
    WipeSecret(secret, sizeof secret);
    return kExitOk;
}

int OpenSocket(bool multicast)
{
    WSADATA data;
    if (WSAStartup(kWinsockVersion, &data) != 0) {
        fprintf(stderr, "error: Winsock 1.1 did not start (is TCP/IP installed?)\n");
        return kExitNetwork;
    }
    run.socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (run.socket == INVALID_SOCKET) {
        fprintf(stderr, "error: no UDP socket (Winsock error %d)\n", WSAGetLastError());
        return kExitNetwork;
    }
    const int on = 1;
    if (setsockopt(run.socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) != 0) {
        fprintf(stderr, "error: broadcasts not allowed (Winsock error %d)\n", WSAGetLastError());
        return kExitNetwork;
    }
    if (multicast) {
        const int ttl = kMulticastTtl; // IP_MULTICAST_TTL: 3 in Winsock 1.1, 10 in Winsock 2
        if (setsockopt(run.socket, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&ttl), sizeof ttl) !=
            0) {
            fprintf(stderr, "error: multicast not available (Winsock error %d)\n", WSAGetLastError());
            return kExitNetwork;
        }
    }
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    if (bind(run.socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        fprintf(stderr, "error: cannot bind the sending socket (Winsock error %d)\n", WSAGetLastError());
        return kExitNetwork;
    }
    return kExitOk;
}

// Seconds and milliseconds since 1970-01-01 UTC: the run's start, which
// tells the terminals that the relay has restarted.
void StartTime(uint32_t* seconds, uint16_t* ms)
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t hundredNs = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    constexpr uint64_t kUnixEpoch = 116444736000000000ull;
    const uint64_t msSince = hundredNs > kUnixEpoch ? (hundredNs - kUnixEpoch) / 10000u : 0;
    *seconds = uint32_t(msSince / 1000u);
    *ms = uint16_t(msSince % 1000u);
}

} // namespace

// Every packet the drain reads, before the marker and repeat checks: the
// terminals' drain makes those checks itself.
void OnPacketRead(const uint8_t* packet)
{
    if (run.pending == 0)
        run.firstPendingTicks = GetTickCount();
    memcpy(run.datagram + kDatagramHeaderSize + run.pending * kPacketSize, packet, kPacketSize);
    ++run.packets;
    if (++run.pending == kDatagramMaxPackets)
        Send();
}

void OnPacketCutShort() {}

int main(int argc, char** argv)
{
    if (!ParseOptions(argc, argv, &run.options)) {
        Usage();
        return kExitUsage;
    }
    char where[96] = "";
    int rc = ReadNetwork(where, sizeof where);
    if (rc != kExitOk)
        return rc;
    char group[kNetAddressSize];
    GetPrivateProfileStringA(VXL_SECTION_NETWORK, VXL_KEY_GROUP, "", group, sizeof group, VXL_CONFIG_FILE_FIRST);
    rc = OpenSocket(group[0] != '\0');
    if (rc != kExitOk)
        return rc;
    if (run.options.record) {
        run.record = CreateFileA(run.options.record, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (run.record == INVALID_HANDLE_VALUE) {
            fprintf(stderr, "error: cannot open %s (Windows error %lu)\n", run.options.record,
                    (unsigned long)GetLastError());
            return kExitFile;
        }
        SetFilePointer(run.record, 0, nullptr, FILE_END); // a restarted relay adds its run
    }
    if (run.options.records && !(run.records = fopen(run.options.records, "w"))) {
        fprintf(stderr, "error: cannot write %s\n", run.options.records);
        return kExitFile;
    }

    OnLibraryEntry(DLL_PROCESS_ATTACH);
    if (!run.options.poll && !tap::PrepareNotification(WindowProc, "VxlRelay", &run.window, &run.message))
        return kExitNoWindow;
    const int32_t found = InitRcv(run.window, run.message);
    rc = ExplainInit(found);
    if (rc != kExitOk) {
        if (found != 0 && IsCardBase(ConfigRoom.Settings.port))
            RetrieveCard();
        return rc;
    }
    if (!run.options.poll && (CardRoom.DriverHandle == INVALID_HANDLE_VALUE || !CardRoom.InterruptOperation)) {
        fprintf(stderr, "note: %s; reading every %lu ms instead\n",
                CardRoom.DriverHandle == INVALID_HANDLE_VALUE ? "the driver \\\\.\\VXLRCV.VXD did not open"
                                                         : "the card works without interrupts",
                (unsigned long)run.options.pollMs);
        run.options.poll = true;
    }
    run.header.channel = uint16_t(ConfigRoom.TvChannel);
    run.header.magazine = uint8_t(ConfigRoom.Settings.magazine);
    StartTime(&run.header.startSeconds, &run.header.startMs);
    run.header.sequence = 0;
    run.startTicks = GetTickCount();

    printf("relaying card kind %ld at port %X (channel %ld, magazine %ld) to %s%s (%s)\n", (long)found,
           ConfigRoom.Settings.port, (long)ConfigRoom.TvChannel, (long)ConfigRoom.Settings.magazine, where,
           run.keyed ? ", keyed check on" : ", no keyed check", run.options.poll ? "polled" : "on the notification");
    puts("terminals: they only listen (the relay hears nothing from them)");
    fflush(stdout);
    SetConsoleCtrlHandler(ConsoleHandler, TRUE);

    if (run.options.poll) {
        CtrlIntr(0);
        while (!stopRequested) {
            for (int round = 0; round < kDrainRounds; ++round) {
                const uint32_t before = run.packets;
                Drain();
                if (run.packets == before)
                    break;
            }
            Tick();
            if (TimeIsUp())
                break;
            Sleep(run.options.pollMs < kTickMs ? run.options.pollMs : kTickMs);
        }
        CtrlIntr(1);
    } else {
        SetTimer(run.window, kTickTimer, kTickMs, nullptr);
        MSG msg;
        while (!stopRequested && GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        KillTimer(run.window, kTickTimer);
    }
    RetrieveCard();
    Send();
    LiveLine();
    printf("\nrelayed %lu packets in %lu datagrams (%lu send failures, %lu notifications) in %.1f s; records "
           "delivered here %lu\n",
           (unsigned long)run.packets, (unsigned long)run.datagrams, (unsigned long)run.sendFailures,
           (unsigned long)run.notifications, double(Elapsed()) / 1000.0, (unsigned long)run.delivered);
    fflush(stdout);
    WipeSecret(&run.key, sizeof run.key);
    closesocket(run.socket);
    WSACleanup();
    if (run.record != INVALID_HANDLE_VALUE)
        CloseHandle(run.record);
    if (run.records)
        fclose(run.records);
    if (run.recordFailed) {
        fprintf(stderr, "error: writing %s failed (disk full?)\n", run.options.record);
        return kExitFile;
    }
    return kExitOk;
}
