// The port operations on a host build: calls routed to the handler attached
// with SetPortHandler (platform/host/port_io_host.h; the virtual card in
// tests). Included through platform/port_io.h, which says what both
// platforms offer.
#ifndef VXL_PLATFORM_HOST_PORT_IO_H
#define VXL_PLATFORM_HOST_PORT_IO_H

#include <stdint.h>

// On a 32-bit host the arguments travel in registers, as close as a call
// comes to the DLL's `in` and `out` with the port in dx.
#if defined(__i386__)
#define VXL_HOST_PORT_CALL __attribute__((regparm(2)))
#else
#define VXL_HOST_PORT_CALL
#endif
VXL_HOST_PORT_CALL void PortOut(uint16_t port, uint8_t value);
VXL_HOST_PORT_CALL uint8_t PortIn(uint16_t port);

// The host's ports never fault.
struct PortFaultFrame {};
inline void EnterPortFaultFrame(PortFaultFrame*, volatile int32_t*, void (*)()) {}
inline void LeavePortFaultFrame(PortFaultFrame*) {}

#endif
