// The library's only way to the card: one byte out to a 16-bit port, one
// byte in from one.
//
// Windows build: the x86 `out` and `in` instructions, issued directly as the
// C runtime's _outp/_inp do on Windows 9x. Host build: calls routed to the
// handler attached with SetPortHandler (the virtual card in tests).
#ifndef VXL_PLATFORM_PORT_IO_H
#define VXL_PLATFORM_PORT_IO_H

#include <stdint.h>

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))

static inline void PortOut(uint16_t port, uint8_t value)
{
    __asm__ __volatile__("outb %0, %1" : : "a"(value), "Nd"(port));
}

static inline uint8_t PortIn(uint16_t port)
{
    uint8_t value;
    __asm__ __volatile__("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

#else

void PortOut(uint16_t port, uint8_t value);
uint8_t PortIn(uint16_t port);

#endif

#endif
