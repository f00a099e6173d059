#include "receiver/card/card_port.h"

#include "platform/port_io.h"
#include "receiver/frame/state.h"

namespace {

// Written by the fault handler in the middle of a port instruction.
bool Faulted() { return *static_cast<volatile int32_t*>(&Lib.PortsFaulted) != 0; }

// One more real port operation for the current call, if the budget allows.
bool Spend()
{
    if (PortBudgetSpent() || Faulted())
        return false;
    ++Lib.PortOperations;
    return true;
}

bool IsCardRegister(uint16_t reg)
{
    return reg == kDataRegister || reg == kTunerPort || reg == kStatusRegister || reg == kControlRegister ||
           reg == kUpperWindow;
}

} // namespace

bool IsCardBase(uint16_t base) { return base == kCardBaseLow || base == kCardBaseHigh; }

bool IsCardIrq(int32_t irq) { return irq == 5 || irq == 7 || irq == 10 || irq == 11 || irq == 12 || irq == 15; }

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
bool PortBudgetSpent() { return Lib.PortCallDepth > 0 && Lib.PortOperations >= kCallPortBudget; }

namespace {

// What leaving a call undoes, whether it returns or is unwound: everything
// the constructor opened besides the fault frame itself.
void ClosePortCall() { --Lib.PortCallDepth; }

} // namespace

PortCall::PortCall() : frame_()
{
    if (Lib.PortCallDepth++ == 0) {
        Lib.PortOperations = 0;
        Lib.AcceptTimeouts = 0;
    }
    EnterPortFaultFrame(&frame_, &Lib.PortsFaulted, &ClosePortCall);
}

PortCall::~PortCall()
{
    LeavePortFaultFrame(&frame_);
    ClosePortCall();
}

int WaitForStatus(uint16_t base, uint8_t bit)
{
    int polls = 0;
    for (;;) {
        if (polls >= kPollLimit)
            break;
        // With the budget spent nothing more can come: a time-out.
        if (PortBudgetSpent())
            return kPollLimit;
        ++polls;
        if (CardIn(base, kStatusRegister) & bit)
            break;
    }
    return polls;
}

void CommandAndWait(uint16_t base, uint8_t byte)
{
    CardOut(base, kDataRegister, byte);
    if (Lib.AcceptTimeouts >= kTimeoutsBeforeSkip)
        return;
    if (WaitForStatus(base, kAcceptBit) < kPollLimit)
        Lib.AcceptTimeouts = 0;
    else if (Lib.PortCallDepth > 0) // outside an export call nothing would end the skipping
        ++Lib.AcceptTimeouts;
}

int32_t QueryCard(uint16_t base, uint8_t query)
{
    // A reply left over from before stays where it is: this read only
    // clears the way, it does not collect anything.
    CardIn(base, kStatusRegister);
    CardOut(base, kDataRegister, query);
    if (WaitForStatus(base, kReplyReadyBit) >= kPollLimit)
        return -1;
    return CardIn(base, kDataRegister);
}

bool QueryStatus(uint16_t base, uint8_t* status)
{
    CardOut(base, kDataRegister, kCmdStatus);
    if (WaitForStatus(base, kReplyReadyBit) >= kPollLimit)
        return false;
    *status = CardIn(base, kDataRegister);
    return true;
}

bool ReadPacket(uint16_t base, uint8_t* packet)
{
    CardOut(base, kDataRegister, kCmdReadPacket);
    if (WaitForStatus(base, kAcceptBit) >= kPollLimit)
        return false;
    for (int i = 0; i < kPacketSize; ++i) {
        if (WaitForStatus(base, kReplyReadyBit) >= kPollLimit)
            return false;
        packet[i] = CardIn(base, kDataRegister);
    }
    return true;
}
