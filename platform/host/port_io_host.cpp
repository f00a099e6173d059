#include "platform/port_io.h"

#include "platform/host/port_io_host.h"

namespace {
PortHandler* attached = nullptr;
constexpr uint8_t kFloatingBus = 0xFF;
}

void SetPortHandler(PortHandler* handler) { attached = handler; }
PortHandler* GetPortHandler() { return attached; }

void PortOut(uint16_t port, uint8_t value)
{
    if (attached)
        attached->Out(port, value);
}

uint8_t PortIn(uint16_t port) { return attached ? attached->In(port) : kFloatingBus; }
