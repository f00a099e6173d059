// Host build only: the system's side of the Winsock stand-in (socket_sys.h).
#include "platform/host/socket_sys.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace sys {

namespace {

Result FromErrno()
{
    switch (errno) {
    case EAGAIN: return Result::WouldBlock;
    case EMSGSIZE: return Result::TooLong;
    case ECONNREFUSED: return Result::Refused;
    default: return Result::Other;
    }
}

sockaddr_in Address(uint32_t address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = port;
    a.sin_addr.s_addr = address;
    return a;
}

} // namespace

int UdpSocket() { return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

Result Bind(int fd, uint32_t address, uint16_t port)
{
    const sockaddr_in a = Address(address, port);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ? Result::Ok : FromErrno();
}

Result Close(int fd) { return ::close(fd) == 0 ? Result::Ok : FromErrno(); }

Result SetOption(int fd, Option option, const void* value, int length)
{
    int level = IPPROTO_IP, name = 0;
    switch (option) {
    case Option::Broadcast: level = SOL_SOCKET, name = SO_BROADCAST; break;
    case Option::ReuseAddress: level = SOL_SOCKET, name = SO_REUSEADDR; break;
    case Option::ReceiveBuffer: level = SOL_SOCKET, name = SO_RCVBUF; break;
    case Option::MulticastInterface: name = IP_MULTICAST_IF; break;
    case Option::MulticastTtl: name = IP_MULTICAST_TTL; break;
    case Option::MulticastLoop: name = IP_MULTICAST_LOOP; break;
    case Option::AddMembership: name = IP_ADD_MEMBERSHIP; break;
    case Option::DropMembership: name = IP_DROP_MEMBERSHIP; break;
    }
    return ::setsockopt(fd, level, name, value, socklen_t(length)) == 0 ? Result::Ok : FromErrno();
}

Result NonBlocking(int fd, bool on)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return ::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0 ? Result::Ok : FromErrno();
}

long ReceiveFrom(int fd, void* buffer, int length, uint32_t* address, uint16_t* port, Result* error)
{
    sockaddr_in a{};
    socklen_t n = sizeof a;
    const ssize_t got = ::recvfrom(fd, buffer, size_t(length), MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &n);
    if (got < 0) {
        *error = FromErrno();
        return -1;
    }
    *address = a.sin_addr.s_addr;
    *port = a.sin_port;
    return long(got);
}

long SendTo(int fd, const void* buffer, int length, uint32_t address, uint16_t port, Result* error)
{
    const sockaddr_in a = Address(address, port);
    const ssize_t sent = ::sendto(fd, buffer, size_t(length), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    if (sent < 0) {
        *error = FromErrno();
        return -1;
    }
    return long(sent);
}

bool ParseDotted(const char* text, uint32_t* address)
{
    in_addr a{};
    if (!text || ::inet_pton(AF_INET, text, &a) != 1)
        return false;
    *address = a.s_addr;
    return true;
}

bool WaitReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0 && (p.revents & POLLIN);
}

int LastErrno() { return errno; }

} // namespace sys
