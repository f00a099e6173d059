// The network build's packet source: datagrams from the relay into
// StagingBuffer, where the card build's drain puts the card's packets. The
// extraction and selection after it are the card build's own.
//
// Rules, in this order, for each datagram read:
//   1. not from the configured relay address: refused (counted);
//   2. not a relay datagram (magic, version, size): refused;
//   3. with a key set: without a keyed check, or with a wrong one: refused;
//   4. a start time earlier than the run followed: refused as old (a replay);
//      a later one: the relay has restarted, the new run is followed;
//   5. in the run followed, a sequence number not above the last one taken
//      in: dropped (repeated or out of order); one more than the next
//      expected: a gap, counted with the datagrams it misses.
// After a gap or a restart the packet history that the repair votes over
// is cleared before the datagram's packets are examined, so that no repair
// mixes packets from both sides of it. Every packet of a datagram taken in
// then passes the card drain's own checks (the marker, a repeat of the
// packet staged last).
#include <string.h>

#include "receiver/net/net_state.h"
#include "receiver/packets/decoding.h"
#include "receiver/packets/packets.h"

namespace {

constexpr int kDatagramReadLimit = 64; // datagrams read per drain (the socket keeps the rest)

// Where a datagram taken in belongs in the run: 1 take it (after a break
// when *afterBreak), 0 drop it.
int Follow(const DatagramHeader& h, int32_t* afterBreak)
{
    *afterBreak = 0;
    if (Net.HaveRun && h.startSeconds == Net.RunSeconds && h.startMs == Net.RunMs) {
        if (h.sequence <= Net.LastSequence) {
            ++Net.Counters[kNetOutOfOrder];
            return 0;
        }
        if (h.sequence != Net.LastSequence + 1) {
            ++Net.Counters[kNetGaps];
            Net.Counters[kNetMissing] += int32_t(h.sequence - Net.LastSequence - 1);
            *afterBreak = 1;
        }
    } else if (Net.HaveRun && !LaterStart(h.startSeconds, h.startMs, Net.RunSeconds, Net.RunMs)) {
        ++Net.Counters[kNetOutOfOrder]; // a datagram of an earlier run
        return 0;
    } else {
        if (Net.HaveRun) {
            ++Net.Counters[kNetRestarts];
            *afterBreak = 1;
        }
        Net.HaveRun = 1;
        Net.RunSeconds = h.startSeconds;
        Net.RunMs = h.startMs;
    }
    Net.LastSequence = h.sequence;
    return 1;
}

// Stages the held datagram when it may be: 1 done (or none held), 0 it waits.
int StageHeld()
{
    if (Net.HeldSize == 0)
        return 1;
    const int packets = Net.Held[6];
    if (Net.HeldAfterBreak && PacketRoom.StagingLength > 0)
        return 0; // the packets before the break are examined first
    if (PacketRoom.StagingLength + packets * kPacketSize > kStagingFull)
        return 0;
    if (Net.HeldAfterBreak)
        ClearPacketHistory();
    StagePackets(Net.Held + kDatagramHeaderSize, packets);
    Net.HeldSize = 0;
    Net.HeldAfterBreak = 0;
    return 1;
}

} // namespace

void DrainCard()
{
    if (!StageHeld() || Net.Socket == INVALID_SOCKET)
        return;
    for (int reads = 0; reads < kDatagramReadLimit; ++reads) {
        sockaddr_in from;
        int fromSize = sizeof from;
        memset(&from, 0, sizeof from);
        const int size = recvfrom(Net.Socket, reinterpret_cast<char*>(Net.Receive), int(sizeof Net.Receive), 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (size == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            if (error == WSAEMSGSIZE) { // longer than any datagram of ours
                ++Net.Counters[kNetMalformed];
                continue;
            }
            break; // nothing more waiting (WSAEWOULDBLOCK), or the socket failed
        }
        if (from.sin_addr.s_addr != Net.RelayAddress) {
            ++Net.Counters[kNetWrongSender];
            continue;
        }
        DatagramHeader h;
        const DatagramCheck check = OpenDatagram(Net.Receive, size, Net.Keyed ? &Net.Key : nullptr, &h);
        if (check == kDatagramMalformed) {
            ++Net.Counters[kNetMalformed];
            continue;
        }
        if (check != kDatagramGood) {
            ++Net.Counters[kNetKeyFailed];
            continue;
        }
        int32_t afterBreak = 0;
        if (!Follow(h, &afterBreak))
            continue;
        ++Net.Counters[kNetAccepted];
        Net.Counters[kNetPackets] += h.packets;
        memcpy(Net.Held, Net.Receive, size_t(size));
        Net.HeldSize = size;
        Net.HeldAfterBreak = afterBreak;
        if (!StageHeld())
            break; // held for the next call
    }
}
