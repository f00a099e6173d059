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

    // Plain functions doing exactly what In and Out do, for the host's seam
    // to call in their place (one indirect call, no virtual dispatch; the
    // handler last, so that the port's arguments pass through untouched);
    // none by default.
    struct Entries {
        uint8_t (*in)(uint16_t port, PortHandler* handler);
        void (*out)(uint16_t port, uint8_t value, PortHandler* handler);
    };
    virtual Entries DirectEntries() const { return {nullptr, nullptr}; }

protected:
    ~PortHandler() = default;
};

#endif
