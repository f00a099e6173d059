// Host build only: what the Winsock stand-in (winsock_host.cpp) records, so
// that tests and the host terminal see the network build's notification
// requests and its own posted messages, and wait for a datagram.
#ifndef VXL_PLATFORM_HOST_WINSOCK_HOST_H
#define VXL_PLATFORM_HOST_WINSOCK_HOST_H

#include <cstdint>
#include <vector>

#include "platform/winsock_api.h"

namespace host {

struct AsyncSelect {
    SOCKET socket;
    HWND window;
    unsigned int message;
    long events;
};

struct PostedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct WinsockRecord {
    std::vector<AsyncSelect> selects;
    std::vector<PostedMessage> posts;
    int startups = 0;
    int cleanups = 0;
};

WinsockRecord& Winsock();
void ResetWinsock();

// Waits at most `ms` milliseconds for a datagram on `s`: true when one is there.
bool WaitReadable(SOCKET s, int ms);

} // namespace host

#endif
