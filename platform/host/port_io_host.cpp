#include "platform/port_io.h"

#include "platform/host/port_io_host.h"

namespace {
constexpr uint8_t kFloatingBus = 0xFF;

uint8_t EmptySlotIn(uint16_t, PortHandler*) { return kFloatingBus; }
void EmptySlotOut(uint16_t, uint8_t, PortHandler*) {}
uint8_t VirtualIn(uint16_t port, PortHandler* handler) { return handler->In(port); }
void VirtualOut(uint16_t port, uint8_t value, PortHandler* handler) { handler->Out(port, value); }

PortHandler* attached = nullptr;
// What each access calls: the handler's direct entries where it has them.
PortHandler::Entries entries = {EmptySlotIn, EmptySlotOut};
} // namespace

void SetPortHandler(PortHandler* handler)
{
    attached = handler;
    if (!handler) {
        entries = {EmptySlotIn, EmptySlotOut};
        return;
    }
    const PortHandler::Entries direct = handler->DirectEntries();
    entries.in = direct.in ? direct.in : VirtualIn;
    entries.out = direct.out ? direct.out : VirtualOut;
}

PortHandler* GetPortHandler() { return attached; }

VXL_HOST_PORT_CALL void PortOut(uint16_t port, uint8_t value) { entries.out(port, value, attached); }

VXL_HOST_PORT_CALL uint8_t PortIn(uint16_t port) { return entries.in(port, attached); }
