// What sits behind the port operations when there is no real card: the
// host build's port seam and the Windows port trap both hand each access to
// one of these.
#ifndef VXL_PLATFORM_PORT_HANDLER_H
#define VXL_PLATFORM_PORT_HANDLER_H

#include <stdint.h>

class PortHandler {
public:
    virtual void Out(uint16_t port, uint8_t value) = 0;
    virtual uint8_t In(uint16_t port) = 0;

protected:
    ~PortHandler() = default;
};

#endif
