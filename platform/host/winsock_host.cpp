// Host build only: Winsock 1.1's functions (platform/winsock_api.h) over the
// system's own sockets (socket_sys.h), with Winsock's numbers and error
// codes. WSAAsyncSelect and PostMessageA are recorded (there is no window
// here), and WSAAsyncSelect makes the socket non-blocking, as Winsock does.
#include "platform/host/winsock_host.h"

#include <cstring>

#include "platform/host/socket_sys.h"

namespace {

host::WinsockRecord record;
int lastError = 0;

constexpr int kWsaBase = 10000;
constexpr int kWsaFault = 10014;
constexpr int kWsaInvalid = 10022;
constexpr int kWsaNoProtocolOption = 10042;
constexpr int kWsaNoFamily = 10047;

int Fail(sys::Result r)
{
    switch (r) {
    case sys::Result::WouldBlock: lastError = WSAEWOULDBLOCK; break;
    case sys::Result::TooLong: lastError = WSAEMSGSIZE; break;
    case sys::Result::Refused: lastError = WSAECONNRESET; break;
    default: lastError = kWsaBase + sys::LastErrno(); break; // WSABASEERR + the BSD number
    }
    return SOCKET_ERROR;
}

int Done(sys::Result r) { return r == sys::Result::Ok ? 0 : Fail(r); }

bool Translate(int level, int option, sys::Option* o)
{
    if (level == SOL_SOCKET) {
        switch (option) {
        case SO_BROADCAST: *o = sys::Option::Broadcast; return true;
        case SO_REUSEADDR: *o = sys::Option::ReuseAddress; return true;
        case SO_RCVBUF: *o = sys::Option::ReceiveBuffer; return true;
        default: return false;
        }
    }
    if (level == IPPROTO_IP) {
        switch (option) {
        case IP_MULTICAST_IF: *o = sys::Option::MulticastInterface; return true;
        case IP_MULTICAST_TTL: *o = sys::Option::MulticastTtl; return true;
        case IP_MULTICAST_LOOP: *o = sys::Option::MulticastLoop; return true;
        case IP_ADD_MEMBERSHIP: *o = sys::Option::AddMembership; return true;
        case IP_DROP_MEMBERSHIP: *o = sys::Option::DropMembership; return true;
        default: return false;
        }
    }
    return false;
}

} // namespace

namespace host {

WinsockRecord& Winsock() { return record; }
void ResetWinsock() { record = WinsockRecord{}; }
bool WaitReadable(SOCKET s, int ms) { return sys::WaitReadable(int(s), ms); }

} // namespace host

extern "C" {

int WSAStartup(uint16_t version, WSADATA* data)
{
    ++record.startups;
    if (data) {
        std::memset(data, 0, sizeof *data);
        data->wVersion = version;
        data->wHighVersion = 0x0101;
        data->iMaxUdpDg = 65467;
    }
    return 0;
}

int WSACleanup(void)
{
    ++record.cleanups;
    return 0;
}

int WSAGetLastError(void) { return lastError; }

SOCKET socket(int family, int type, int protocol)
{
    if (family != AF_INET || type != SOCK_DGRAM) {
        lastError = kWsaNoFamily;
        return INVALID_SOCKET;
    }
    const int fd = sys::UdpSocket();
    if (fd < 0) {
        Fail(sys::Result::Other);
        return INVALID_SOCKET;
    }
    return SOCKET(fd);
}

int bind(SOCKET s, const sockaddr* address, int length)
{
    if (!address || length < int(sizeof(sockaddr_in))) {
        lastError = kWsaFault;
        return SOCKET_ERROR;
    }
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    return Done(sys::Bind(int(s), in->sin_addr.s_addr, in->sin_port));
}

int closesocket(SOCKET s) { return Done(sys::Close(int(s))); }

int setsockopt(SOCKET s, int level, int option, const char* value, int length)
{
    sys::Option o;
    if (!Translate(level, option, &o)) {
        lastError = kWsaNoProtocolOption;
        return SOCKET_ERROR;
    }
    return Done(sys::SetOption(int(s), o, value, length));
}

int ioctlsocket(SOCKET s, long command, u_long* argument)
{
    if (uint32_t(command) != uint32_t(FIONBIO) || !argument) {
        lastError = kWsaInvalid;
        return SOCKET_ERROR;
    }
    return Done(sys::NonBlocking(int(s), *argument != 0));
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength)
{
    uint32_t address = 0;
    uint16_t port = 0;
    sys::Result error = sys::Result::Ok;
    const long got = sys::ReceiveFrom(int(s), buffer, length, &address, &port, &error);
    if (got < 0)
        return Fail(error);
    if (from && fromLength && *fromLength >= int(sizeof(sockaddr_in))) {
        auto* in = reinterpret_cast<sockaddr_in*>(from);
        std::memset(in, 0, sizeof *in);
        in->sin_family = AF_INET;
        in->sin_port = port;
        in->sin_addr.s_addr = address;
        *fromLength = sizeof(sockaddr_in);
    }
    if (got > length) { // Winsock: the first `length` bytes, and WSAEMSGSIZE
        lastError = WSAEMSGSIZE;
        return SOCKET_ERROR;
    }
    return int(got);
}

int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength)
{
    if (!to || toLength < int(sizeof(sockaddr_in))) {
        lastError = kWsaFault;
        return SOCKET_ERROR;
    }
    const auto* in = reinterpret_cast<const sockaddr_in*>(to);
    sys::Result error = sys::Result::Ok;
    const long sent = sys::SendTo(int(s), buffer, length, in->sin_addr.s_addr, in->sin_port, &error);
    return sent < 0 ? Fail(error) : int(sent);
}

int WSAAsyncSelect(SOCKET s, HWND window, unsigned int message, long events)
{
    record.selects.push_back({s, window, message, events});
    return Done(sys::NonBlocking(int(s), true));
}

// Winsock 1.1 reads the dotted form a.b.c.d.
u_long inet_addr(const char* text)
{
    uint32_t address = 0;
    return sys::ParseDotted(text, &address) ? address : INADDR_NONE;
}

u_short htons(u_short value) { return u_short((value >> 8) | (value << 8)); }
u_short ntohs(u_short value) { return htons(value); }
u_long htonl(u_long value) { return __builtin_bswap32(value); }
u_long ntohl(u_long value) { return htonl(value); }

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    record.posts.push_back({window, message, wParam, lParam});
    return TRUE;
}

} // extern "C"
