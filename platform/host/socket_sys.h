// Host build only: the system's UDP sockets behind the Winsock stand-in, in
// terms of neither side's headers (the two sets of names collide).
// Addresses and ports are in network byte order, as Winsock keeps them.
#ifndef VXL_PLATFORM_HOST_SOCKET_SYS_H
#define VXL_PLATFORM_HOST_SOCKET_SYS_H

#include <cstdint>

namespace sys {

enum class Result { Ok, WouldBlock, TooLong, Refused, Other };

enum class Option { Broadcast, ReuseAddress, ReceiveBuffer, MulticastInterface, MulticastTtl, MulticastLoop,
                    AddMembership, DropMembership };

int UdpSocket(); // -1 on failure
Result Bind(int fd, uint32_t address, uint16_t port);
Result Close(int fd);
Result SetOption(int fd, Option option, const void* value, int length);
Result NonBlocking(int fd, bool on);
// Bytes received (the datagram's whole size when it was longer than the buffer), or -1 with `error`.
long ReceiveFrom(int fd, void* buffer, int length, uint32_t* address, uint16_t* port, Result* error);
long SendTo(int fd, const void* buffer, int length, uint32_t address, uint16_t port, Result* error);
bool ParseDotted(const char* text, uint32_t* address);
bool WaitReadable(int fd, int ms);
int LastErrno();

} // namespace sys

#endif
