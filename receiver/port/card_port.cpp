#include "receiver/port/card_port.h"

#include "include/vxlrcv.h"
#include "platform/port_io.h"

namespace {

// Written by the fault handler in the middle of a port instruction.
bool Faulted() { return *static_cast<volatile int32_t*>(&PortRoom.PortsFaulted) != 0; }

// One more real port operation for the current call, if the budget allows.
bool Spend()
{
    if (PortBudgetSpent() || Faulted())
        return false;
    ++PortRoom.PortOperations;
    return true;
}

bool IsCardRegister(uint16_t reg)
{
    return reg == kDataRegister || reg == kTunerPort || reg == kStatusRegister || reg == kControlRegister ||
           reg == kUpperWindow;
}

} // namespace

bool IsCardBase(uint16_t base) { return base == kCardBaseLow || base == kCardBaseHigh; }

bool IsCardIrq(int32_t irq)
{
    for (int32_t line : kCardIrqLines)
        if (irq == line)
            return true;
    return false;
}

uint8_t CardIn(uint16_t base, uint16_t reg)
{
    if (!IsCardBase(base) || !IsCardRegister(reg) || !Spend())
        return kEmptySlot;
    return PortIn(uint16_t(base + reg));
}

void CardOut(uint16_t base, uint16_t reg, uint8_t value)
{
    if (IsCardBase(base) && IsCardRegister(reg) && Spend())
        PortOut(uint16_t(base + reg), value);
}

void TunerOut(uint16_t tunerPort, uint8_t value) { CardOut(uint16_t(tunerPort - kTunerPort), kTunerPort, value); }

// Only an export call has a budget; the count starts afresh with each.
bool PortBudgetSpent() { return PortRoom.PortCallDepth > 0 && PortRoom.PortOperations >= kCallPortBudget; }

namespace {

// What leaving a call undoes, whether it returns or is unwound: everything
// the constructor opened besides the fault frame itself.
void ClosePortCall() { --PortRoom.PortCallDepth; }

} // namespace

PortCall::PortCall() : frame_()
{
    if (PortRoom.PortCallDepth++ == 0) {
        PortRoom.PortOperations = 0;
        PortRoom.AcceptTimeouts = 0;
        PortRoom.CardAnswered = 0;
    }
    EnterPortFaultFrame(&frame_, &PortRoom.PortsFaulted, &ClosePortCall);
}

PortCall::~PortCall()
{
    LeavePortFaultFrame(&frame_);
    ClosePortCall();
}

namespace {

// The wait loop from `polls` status reads already made.
int WaitOn(uint16_t base, uint8_t bit, int polls)
{
    for (;;) {
        if (polls >= kPollLimit)
            break;
        // With the budget spent nothing more can come: a time-out.
        if (PortBudgetSpent())
            return kPollLimit;
        ++polls;
        if (CardIn(base, kStatusRegister) & bit) {
            if (polls < kPollLimit)
                PortRoom.CardAnswered = 1;
            break;
        }
    }
    return polls;
}

// The fast way of the drain's two reads: the base, the ports and the budget
// checked once for a whole exchange of up to `operations` port operations,
// which are then made without a check each, as long as the card answers
// every wait on its first status read; the first wait that is not answered
// so goes on on the checked path. A port instruction that faults once
// faults every time (it lacks the privilege), and the fault handler
// completes each as the empty slot would, so the bytes come out as on the
// checked path after a fault; the handler counts the faults, and CountFast
// takes those after the first off the count, as the checked path would not
// have made them.
bool FastWay(uint16_t base, int operations)
{
    return IsCardBase(base) && !Faulted() && (PortRoom.PortOperations <= kCallPortBudget - operations || PortRoom.PortCallDepth == 0);
}

void CountFast(int made)
{
    const int32_t faults = *static_cast<volatile int32_t*>(&PortRoom.PortsFaulted);
    if (faults != 0)
        made -= faults - 1;
    PortRoom.PortOperations += made;
}

} // namespace

int WaitForStatus(uint16_t base, uint8_t bit) { return WaitOn(base, bit, 0); }

namespace {

// The waits of one handshake within an export call (see CommandAndWait):
// none once the call's waits have ended, else one, or up to kStallWaits
// when the card has answered in the call. True when the bit came. Of one
// that did not, `*stalled` tells whether the card had answered: its callers
// decide what that means.
bool HandshakeWaits(uint16_t base, uint8_t bit, bool* stalled)
{
    *stalled = false;
    if (PortRoom.AcceptTimeouts >= kTimeoutsBeforeSkip)
        return false;
    const int waits = PortRoom.CardAnswered ? kStallWaits : 1;
    for (int wait = 0; wait < waits; ++wait) {
        if (WaitForStatus(base, bit) < kPollLimit) {
            PortRoom.AcceptTimeouts = 0;
            return true;
        }
        if (PortBudgetSpent())
            break;
    }
    *stalled = waits > 1;
    if (!*stalled)
        ++PortRoom.AcceptTimeouts; // a card that has not answered: the second chance of the next byte
    return false;
}

// The reply byte of an answered wait. A read the call cannot make (a base
// that is not the card's, its budget spent, the ports faulting) gives the
// empty slot's 0xFF, which is not the card's reply: -1.
int32_t ReplyByte(uint16_t base)
{
    if (!IsCardBase(base) || PortBudgetSpent() || Faulted())
        return -1;
    const uint8_t reply = CardIn(base, kDataRegister);
    return Faulted() ? -1 : reply;
}

} // namespace

void CommandAndWait(uint16_t base, uint8_t byte)
{
    CardOut(base, kDataRegister, byte);
    if (PortRoom.PortCallDepth == 0) { // outside an export call nothing would end a skip
        WaitForStatus(base, kAcceptBit);
        return;
    }
    bool stalled;
    // Not taken after all its waits by a card that had answered: it has stopped.
    if (!HandshakeWaits(base, kAcceptBit, &stalled) && stalled)
        PortRoom.AcceptTimeouts = kTimeoutsBeforeSkip;
}

void CountCardAnswered()
{
    if (PortRoom.PortCallDepth > 0)
        PortRoom.CardAnswered = 1;
}

bool CallWaitsEnded() { return PortRoom.PortCallDepth > 0 && PortRoom.AcceptTimeouts >= kTimeoutsBeforeSkip; }

int32_t QueryCard(uint16_t base, uint8_t query)
{
    // A reply left over from before stays where it is: this read only
    // clears the way, it does not collect anything.
    CardIn(base, kStatusRegister);
    CardOut(base, kDataRegister, query);
    if (PortRoom.PortCallDepth == 0) {
        if (WaitForStatus(base, kReplyReadyBit) >= kPollLimit)
            return -1;
        return ReplyByte(base);
    }
    bool stalled;
    if (!HandshakeWaits(base, kReplyReadyBit, &stalled)) {
        // Unanswered through all the waits of a card that had answered:
        // every card takes command bytes, but one may lack a query. The
        // card counts as not having answered from here, and this as one
        // time-out of the two in a row that end the call's waits.
        if (stalled) {
            PortRoom.CardAnswered = 0;
            PortRoom.AcceptTimeouts = 1;
        }
        return -1;
    }
    return ReplyByte(base);
}

namespace {

// The two reads' fast ways are written out in QueryAndReadPacket (the
// drain's one call per packet); what follows a wait the card does not
// answer at once, and the checked path, are calls of their own.

// The status reply's wait from its second status read, then the reply.
[[gnu::noinline]] int32_t StatusAfterFirstPoll(uint16_t base)
{
    if (WaitOn(base, kReplyReadyBit, 1) >= kPollLimit)
        return -1;
    return CardIn(base, kDataRegister);
}

[[gnu::noinline]] int32_t StatusChecked(uint16_t base)
{
    CardOut(base, kDataRegister, kCmdStatus);
    if (WaitForStatus(base, kReplyReadyBit) >= kPollLimit)
        return -1;
    return CardIn(base, kDataRegister);
}

[[gnu::always_inline]] inline int32_t StatusQuery(uint16_t base)
{
    if (!FastWay(base, 3))
        return StatusChecked(base);
    PortOut(uint16_t(base + kDataRegister), kCmdStatus);
    if (PortIn(uint16_t(base + kStatusRegister)) & kReplyReadyBit) {
        const uint8_t status = PortIn(uint16_t(base + kDataRegister));
        CountFast(3);
        PortRoom.CardAnswered = 1;
        return status;
    }
    CountFast(2);
    return StatusAfterFirstPoll(base);
}

// The packet's bytes from byte i on, on the checked path.
bool PacketBytesFrom(uint16_t base, uint8_t* packet, int i)
{
    for (; i < kPacketSize; ++i) {
        if (WaitForStatus(base, kReplyReadyBit) >= kPollLimit)
            return false;
        packet[i] = CardIn(base, kDataRegister);
    }
    return true;
}

// The fast way's wait in hand, which has made its first status read: the
// accept wait when `unread` is -1, else the wait for byte `unread`; then
// the rest on the checked path.
[[gnu::noinline]] bool PacketAfterFirstPoll(uint16_t base, uint8_t* packet, int unread)
{
    if (unread < 0) {
        if (WaitOn(base, kAcceptBit, 1) >= kPollLimit)
            return false;
        unread = 0;
    } else {
        if (WaitOn(base, kReplyReadyBit, 1) >= kPollLimit)
            return false;
        packet[unread++] = CardIn(base, kDataRegister);
    }
    return PacketBytesFrom(base, packet, unread);
}

[[gnu::noinline]] bool PacketChecked(uint16_t base, uint8_t* packet)
{
    CardOut(base, kDataRegister, kCmdReadPacket);
    if (WaitForStatus(base, kAcceptBit) >= kPollLimit)
        return false;
    return PacketBytesFrom(base, packet, 0);
}

// On the fast way (see FastWay) when the card answers at once.
[[gnu::always_inline]] inline bool PacketRead(uint16_t base, uint8_t* packet)
{
    if (!FastWay(base, 2 + 2 * kPacketSize))
        return PacketChecked(base, packet);
    const uint16_t status = uint16_t(base + kStatusRegister);
    const uint16_t data = uint16_t(base + kDataRegister);
    PortOut(data, kCmdReadPacket);
    if (!(PortIn(status) & kAcceptBit)) {
        CountFast(2);
        return PacketAfterFirstPoll(base, packet, -1);
    }
    int i = 0;
#pragma GCC unroll 8
    for (; i < kPacketSize; ++i) {
        if (!(PortIn(status) & kReplyReadyBit)) {
            CountFast(2 + 2 * i + 1);
            return PacketAfterFirstPoll(base, packet, i);
        }
        packet[i] = PortIn(data);
    }
    CountFast(2 + 2 * kPacketSize);
    return true;
}

} // namespace

VXL_REGCALL int32_t QueryAndReadPacket(uint16_t base, uint8_t* packet)
{
    const int32_t status = StatusQuery(base);
    // A time-out (-1) has the end bits set too.
    if (status & kStatusEndBits)
        return status;
    return PacketRead(base, packet) ? kPacketRead : kPacketCutShort;
}
