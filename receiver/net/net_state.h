// The network build's own state: the socket, the relay it listens for, the
// key, the notification, the sequence it follows and its counts. Static
// and zero at load, like the rooms' states (receiver/dll/library_state.h),
// which the network build uses unchanged for everything after the drain.
#ifndef VXL_RECEIVER_NET_NET_STATE_H
#define VXL_RECEIVER_NET_NET_STATE_H

#include <stdint.h>

#include "include/vxlrcv.h"
#include "platform/winsock_api.h"
#include "receiver/net/datagram.h"

// NetResult's counters, by index (docs/lan.md).
enum NetCounter {
    kNetAccepted = 0,    // datagrams taken in
    kNetMissing,         // datagrams never received: the sum of the sequence gaps
    kNetGaps,            // sequence gaps (each resets the repair history)
    kNetOutOfOrder,      // dropped: repeated or out of order (an old sequence number)
    kNetWrongSender,     // refused: not from the configured relay address
    kNetKeyFailed,       // refused: keyed check missing or wrong
    kNetMalformed,       // refused: not a relay datagram
    kNetRestarts,        // relay restarts followed (a later start time)
    kNetPackets,         // packets in the datagrams taken in
    kNetCounterCount
};

struct NetState {
    // configuration (vxlrcv6.ini, network section), read by InitRcv
    int32_t Configured = 0;     // 1: relay address and port valid (and the key, when one is set)
    uint32_t RelayAddress = 0;  // network byte order
    uint16_t Port = 0;          // host byte order
    uint32_t Group = 0;         // multicast group, network byte order; 0: none (broadcast)
    int32_t Keyed = 0;
    HmacKey Key = {};

    // socket and notification
    int32_t WinsockStarted = 0;
    SOCKET Socket = INVALID_SOCKET;
    HWND Window = nullptr;
    uint32_t Message = 0;

    // the relay's run being followed
    int32_t HaveRun = 0;
    uint32_t RunSeconds = 0;
    uint16_t RunMs = 0;
    uint32_t LastSequence = 0;

    // A datagram taken in but not yet staged: it starts after a gap or a
    // restart while packets from before it are still staged, or there was
    // no room for it. Staged first by the next drain.
    uint8_t Held[kDatagramMaxBytes] = {};
    int32_t HeldSize = 0;
    int32_t HeldAfterBreak = 0; // the repair history is reset before it is staged

    uint8_t Receive[kDatagramMaxSize + 1] = {}; // one more: a longer datagram is seen as too long

    int32_t Counters[kNetCounterCount] = {};
};

extern NetState Net;

// Puts the network state back as it is at load (the socket, if open, is
// closed first). For the tests.
void ResetNetState();

// The network build's drain (ReceiveInfo's first step in this build): the
// datagrams waiting on the socket into StagingBuffer.
void DrainCard();

// The network build's own export (ordinal 17; VxlNetResultProc in vxlrcv.h).
extern "C" int32_t VXLAPI NetResult(int32_t* counters, int32_t count);

#endif
