#include "receiver/card/card_port.h"

#include "platform/port_io.h"
#include "receiver/frame/state.h"

int WaitForStatus(uint16_t base, uint8_t bit)
{
    int polls = 0;
    for (;;) {
        if (polls >= kPollLimit)
            break;
        ++polls;
        if (PortIn(uint16_t(base + kStatusRegister)) & bit)
            break;
    }
    return polls;
}

void CommandAndWait(uint16_t base, uint8_t byte)
{
    PortOut(uint16_t(base + kDataRegister), byte);
    WaitForStatus(base, kAcceptBit);
}

int32_t QueryCard(uint16_t base, uint8_t query)
{
    // A reply left over from before stays where it is: this read only
    // clears the way, it does not collect anything.
    PortIn(uint16_t(base + kStatusRegister));
    PortOut(uint16_t(base + kDataRegister), query);
    if (WaitForStatus(base, kReplyReadyBit) >= kPollLimit)
        return -1;
    return PortIn(uint16_t(base + kDataRegister));
}

uint8_t QueryStatus(uint16_t base)
{
    PortOut(uint16_t(base + kDataRegister), kCmdStatus);
    WaitForStatus(base, kReplyReadyBit);
    return PortIn(uint16_t(base + kDataRegister));
}

void ReadPacket(uint16_t base, uint8_t* packet)
{
    PortOut(uint16_t(base + kDataRegister), kCmdReadPacket);
    WaitForStatus(base, kAcceptBit);
    for (int i = 0; i < kPacketSize; ++i) {
        WaitForStatus(base, kReplyReadyBit);
        packet[i] = PortIn(uint16_t(base + kDataRegister));
    }
}
