// The network build's start-up and the exports that in the card build talk
// to the card or its driver: InitRcv, TestPcVersion, RegisterWindow, Tuner,
// CtrlIntr, RetrieveCard; and NetResult, this build's counts. The other
// exports (ReceiveInfo, DataAcquisition, TestResult, RegisterInfo,
// CancelInfo, Check) are the card build's own.
//
//   InitRcv        reads the network section (the card section is not
//                  read), the REGISTER_INFO entries, stores window and
//                  message, opens the socket (TestPcVersion), registers
//                  the items; VXL_INIT_NET_LISTENING (6) when listening,
//                  VXL_INIT_BAD_PORT (1) when the relay address, the port
//                  or the key is missing or malformed, VXL_INIT_NO_CARD (0)
//                  when the socket cannot be opened or bound
//   TestPcVersion  opens and binds the socket (joins the group): 1, or 0
//   RegisterWindow the window and message for WSAAsyncSelect's FD_READ
//   Tuner          1: nothing to tune
//   CtrlIntr       1: WSAAsyncSelect(FD_READ) to the window, and a message
//                  posted when a datagram waits held; 0: no notification
//   RetrieveCard   the notification off, the socket closed; 0
#include <string.h>

#include "include/vxlrcv.h"
#include "receiver/card/detect.h"
#include "receiver/config/config_reader.h"
#include "receiver/config/config_state.h"
#include "receiver/net/net_keys.h"
#include "receiver/net/net_state.h"
#include "receiver/registry/registry.h"

constinit NetState Net;

namespace {

constexpr uint16_t kWinsockVersion = 0x0101; // 1.1
constexpr int kReceiveBuffer = 65536;        // a few seconds of the broadcast while the application is busy

int32_t ReadNetInt(const char* key, int defaultValue)
{
    return (int32_t)GetPrivateProfileIntA(VXL_SECTION_NETWORK, key, defaultValue, VXL_CONFIG_FILE_FIRST);
}

// An IPv4 address in dotted form, network byte order; false when absent or
// not one (255.255.255.255 is not a relay's address).
bool ReadAddress(const char* key, uint32_t* address)
{
    char text[kNetAddressSize];
    GetPrivateProfileStringA(VXL_SECTION_NETWORK, key, "", text, sizeof text, VXL_CONFIG_FILE_LATER);
    if (text[0] == '\0')
        return false;
    const u_long a = inet_addr(text);
    if (a == INADDR_NONE || a == INADDR_ANY)
        return false;
    *address = uint32_t(a);
    return true;
}

void ReadNetConfiguration()
{
    Net.Configured = 0;
    Net.Keyed = 0;
    Net.Group = 0;
    WipeSecret(&Net.Key, sizeof Net.Key);
    const bool relay = ReadAddress(VXL_KEY_RELAY, &Net.RelayAddress);
    const int32_t port = ReadNetInt(VXL_KEY_NET_PORT, kRelayDefaultPort);
    bool groupOk = true;
    char group[kNetAddressSize];
    GetPrivateProfileStringA(VXL_SECTION_NETWORK, VXL_KEY_GROUP, "", group, sizeof group, VXL_CONFIG_FILE_LATER);
    if (group[0] != '\0') {
        groupOk = ReadAddress(VXL_KEY_GROUP, &Net.Group);
        const uint32_t first = ntohl(Net.Group) >> 24;
        groupOk = groupOk && first >= 224 && first <= 239;
    }
    // The key: read, turned into the HMAC's states, and both copies wiped.
    char text[kNetKeyTextSize];
    uint8_t secret[kNetKeyMaxBytes];
    GetPrivateProfileStringA(VXL_SECTION_NETWORK, VXL_KEY_KEY, "", text, sizeof text, VXL_CONFIG_FILE_LATER);
    const int keyBytes = ParseKeyText(text, secret);
    if (keyBytes > 0) {
        HmacSetKey(&Net.Key, secret, size_t(keyBytes));
        Net.Keyed = 1;
    }
    WipeSecret(text, sizeof text);
    WipeSecret(secret, sizeof secret);
    Net.Port = uint16_t(port);
    Net.Configured = relay && port >= 1 && port <= 65535 && groupOk && keyBytes >= 0;
}

void SelectNotification(bool on)
{
    if (Net.Socket == INVALID_SOCKET || Net.Window == nullptr)
        return;
    WSAAsyncSelect(Net.Socket, Net.Window, on ? Net.Message : 0, on ? FD_READ : 0);
}

void CloseSocket()
{
    if (Net.Socket == INVALID_SOCKET)
        return;
    SelectNotification(false);
    closesocket(Net.Socket);
    Net.Socket = INVALID_SOCKET;
    Net.HeldSize = 0;
    Net.HeldAfterBreak = 0;
}

bool OpenSocket()
{
    if (!Net.WinsockStarted) {
        WSADATA data;
        if (WSAStartup(kWinsockVersion, &data) != 0)
            return false;
        Net.WinsockStarted = 1;
    }
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return false;
    // Several programs on one PC may listen for the relay (a second
    // terminal program beside the first).
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    const int buffer = kReceiveBuffer;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
    sockaddr_in local;
    memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_port = htons(Net.Port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
        closesocket(s);
        return false;
    }
    if (Net.Group != 0) {
        ip_mreq join; // IP_ADD_MEMBERSHIP is 5 in Winsock 1.1 (platform/winsock_api.h)
        join.imr_multiaddr.s_addr = Net.Group;
        join.imr_interface.s_addr = htonl(INADDR_ANY);
        if (setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&join), sizeof join) ==
            SOCKET_ERROR) {
            closesocket(s);
            return false;
        }
    }
    u_long nonBlocking = 1; // also without a window: ReceiveInfo never waits
    ioctlsocket(s, FIONBIO, &nonBlocking);
    Net.Socket = s;
    SelectNotification(true);
    return true;
}

} // namespace

void ResetNetState()
{
    if (Net.Socket != INVALID_SOCKET)
        closesocket(Net.Socket);
    static constexpr NetState loadState;
    Net = loadState;
}

extern "C" int32_t VXLAPI TestPcVersion(void)
{
    if (!Net.Configured)
        return 0;
    if (Net.Socket == INVALID_SOCKET && !OpenSocket())
        return 0;
    SetDetectionResult(VXL_INIT_NET_LISTENING);
    SetKindCode(VXL_INIT_NET_LISTENING);
    // Whatever the application does, no packet is examined twice when the
    // record table fills (receiver/packets/extract.cpp).
    SetInterruptOperation(1);
    return 1;
}

extern "C" void VXLAPI RegisterWindow(void* window, uint32_t message)
{
    Net.Window = static_cast<HWND>(window);
    Net.Message = message;
    SelectNotification(true);
}

extern "C" int32_t VXLAPI Tuner(void) { return 1; }

extern "C" int32_t VXLAPI CtrlIntr(int32_t enable)
{
    SelectNotification(enable != 0);
    // A datagram held back by the last drain: FD_READ comes only for
    // datagrams still on the socket, so say so as the card's interrupt would.
    if (enable && Net.HeldSize > 0 && Net.Socket != INVALID_SOCKET && Net.Window != nullptr)
        PostMessageA(Net.Window, Net.Message, WPARAM(Net.Socket), FD_READ);
    return 0;
}

extern "C" int32_t VXLAPI RetrieveCard(void)
{
    CloseSocket();
    return 0;
}

extern "C" int32_t VXLAPI InitRcv(void* window, uint32_t message)
{
    char entries[kRegisterEntryCount][kRegisterValueSize];
    CloseSocket(); // a second InitRcv starts again with the file's values
    SetDetectionResult(0);
    ReadNetConfiguration();
    ReadRegisterEntries(entries);

    RegisterWindow(window, message);
    TestPcVersion();
    Tuner();

    for (int keyNumber : kRegisterReadOrder) {
        const RegisterEntry& entry = kRegisterEntries[keyNumber - 1];
        if (IsSelectingValue(keyNumber, entries[keyNumber - 1]))
            RegisterInfo(entry.number, entry.infoClass);
    }
    if (!Net.Configured)
        return VXL_INIT_BAD_PORT;
    return Net.Socket != INVALID_SOCKET ? VXL_INIT_NET_LISTENING : VXL_INIT_NO_CARD;
}

// The network build's counts (NetCounter order, docs/lan.md): the first
// `count` of them into `counters`; the number written.
extern "C" int32_t VXLAPI NetResult(int32_t* counters, int32_t count)
{
    if (counters == nullptr || count <= 0)
        return 0;
    if (count > kNetCounterCount)
        count = kNetCounterCount;
    for (int32_t i = 0; i < count; ++i)
        counters[i] = Net.Counters[i];
    return count;
}
