// The Winsock 1.1 services the network build of the library and the relay
// call (WSOCK32.DLL, which every Windows 95 has). On Windows they come from
// <winsock.h>, the 1.1 header; on Linux, platform/host/winsock_host.cpp
// gives the same names over the system's own sockets, so that the network
// build's sources are the same in both builds and its host build talks to
// a real network (the many-terminal test runs it in network namespaces).
//
// Winsock 1.1's IP-level option numbers are not Winsock 2's: WSOCK32.DLL
// takes IP_MULTICAST_IF 2, IP_MULTICAST_TTL 3, IP_MULTICAST_LOOP 4,
// IP_ADD_MEMBERSHIP 5 and IP_DROP_MEMBERSHIP 6 (the numbers of Steve
// Deering's multicast extensions for BSD, which Winsock 1.1 took over),
// where WS2_32.DLL's <ws2ipdef.h> numbers the same options 9 to 13. A
// program that imports WSOCK32 and passes Winsock 2's numbers sets other
// options (IP_TTL 4 in Winsock 2's table), or none. Only the 1.1 numbers
// below are used.
#ifndef VXL_PLATFORM_WINSOCK_API_H
#define VXL_PLATFORM_WINSOCK_API_H

#include <stdint.h>

#include "platform/win32_api.h"

#if defined(_WIN32)

#include <winsock.h>

#else

typedef uintptr_t SOCKET;
#ifndef VXL_HOST_HWND_DEFINED
#define VXL_HOST_HWND_DEFINED
typedef void* HWND;
#endif
typedef unsigned long u_long; // as the system headers have it (32 bits on Windows)
typedef unsigned short u_short;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;

#define INVALID_SOCKET ((SOCKET)~(uintptr_t)0)
#define SOCKET_ERROR (-1)
#define AF_INET 2
#define SOCK_DGRAM 2
#define IPPROTO_IP 0
#define IPPROTO_UDP 17
#define SOL_SOCKET 0xFFFF
#define SO_BROADCAST 0x0020
#define SO_REUSEADDR 0x0004
#define SO_RCVBUF 0x1002
#define INADDR_ANY 0u
#define INADDR_NONE 0xFFFFFFFFu
#define FD_READ 0x01
#define FIONBIO 0x8004667E
#define WSAEWOULDBLOCK 10035
#define WSAEMSGSIZE 10040
#define WSAECONNRESET 10054
#define IP_MULTICAST_IF 2
#define IP_MULTICAST_TTL 3
#define IP_MULTICAST_LOOP 4
#define IP_ADD_MEMBERSHIP 5
#define IP_DROP_MEMBERSHIP 6

struct in_addr {
    uint32_t s_addr;
};
struct sockaddr {
    uint16_t sa_family;
    char sa_data[14];
};
struct sockaddr_in {
    int16_t sin_family;
    uint16_t sin_port;
    struct in_addr sin_addr;
    char sin_zero[8];
};
struct ip_mreq {
    struct in_addr imr_multiaddr;
    struct in_addr imr_interface;
};
struct WSAData {
    uint16_t wVersion;
    uint16_t wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    uint16_t iMaxSockets;
    uint16_t iMaxUdpDg;
    char* lpVendorInfo;
};
typedef struct WSAData WSADATA;

#ifdef __cplusplus
extern "C" {
#endif

// Prefixed on Linux, so that they do not take the place of the system's
// own socket functions of the same names in the whole program.
#define WSAStartup vxl_ws_WSAStartup
#define WSACleanup vxl_ws_WSACleanup
#define WSAGetLastError vxl_ws_WSAGetLastError
#define socket vxl_ws_socket
#define bind vxl_ws_bind
#define closesocket vxl_ws_closesocket
#define setsockopt vxl_ws_setsockopt
#define ioctlsocket vxl_ws_ioctlsocket
#define recvfrom vxl_ws_recvfrom
#define sendto vxl_ws_sendto
#define WSAAsyncSelect vxl_ws_WSAAsyncSelect
#define inet_addr vxl_ws_inet_addr
#define htons vxl_ws_htons
#define htonl vxl_ws_htonl
#define ntohs vxl_ws_ntohs
#define ntohl vxl_ws_ntohl
#define PostMessageA vxl_ws_PostMessageA

int WSAStartup(uint16_t version, WSADATA* data);
int WSACleanup(void);
int WSAGetLastError(void);
SOCKET socket(int family, int type, int protocol);
int bind(SOCKET s, const struct sockaddr* address, int length);
int closesocket(SOCKET s);
int setsockopt(SOCKET s, int level, int option, const char* value, int length);
int ioctlsocket(SOCKET s, long command, u_long* argument);
int recvfrom(SOCKET s, char* buffer, int length, int flags, struct sockaddr* from, int* fromLength);
int sendto(SOCKET s, const char* buffer, int length, int flags, const struct sockaddr* to, int toLength);
int WSAAsyncSelect(SOCKET s, HWND window, unsigned int message, long events);
u_long inet_addr(const char* text);
u_short htons(u_short value);
u_long htonl(u_long value);
u_short ntohs(u_short value);
u_long ntohl(u_long value);
// USER32's, which the network build calls to post its own notification.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#ifdef __cplusplus
}
#endif

#endif

// The Winsock 1.1 numbers, whichever header was read (a Winsock 2 header
// would change them silently).
static_assert(IP_MULTICAST_IF == 2 && IP_MULTICAST_TTL == 3 && IP_MULTICAST_LOOP == 4, "Winsock 1.1 option numbers");
static_assert(IP_ADD_MEMBERSHIP == 5 && IP_DROP_MEMBERSHIP == 6, "Winsock 1.1 option numbers");

#endif
