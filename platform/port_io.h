// The library's only way to the card: one byte out to a 16-bit port, one
// byte in from one.
//
// Windows build: the x86 `out` and `in` instructions, issued directly as the
// C runtime's _outp/_inp do on Windows 9x. Host build: calls routed to the
// handler attached with SetPortHandler (the virtual card in tests).
//
// PortFaultFrame: where the instructions are not allowed (NT-family Windows,
// Wine outside a trap) they raise EXCEPTION_PRIV_INSTRUCTION. A frame
// entered with EnterPortFaultFrame catches that fault: it completes the
// instruction as an empty ISA slot would (a read gives 0xFF, a write goes
// nowhere), counts the fault in the caller's flag and resumes after the
// instruction.
// Vectored handlers see the fault first, so a port trap keeps working.
// Any other exception passes on to the handlers further out; when one of
// them unwinds the stack past the frame (EXCEPTION_UNWINDING, or
// EXCEPTION_EXIT_UNWIND), the frame's `unwound` function runs once, in
// place of whatever would have left the frame normally, and the system
// takes the frame off the chain.
#ifndef VXL_PLATFORM_PORT_IO_H
#define VXL_PLATFORM_PORT_IO_H

#include "platform/target.h"

#if VXL_PLATFORM_WIN32
#include "platform/win32/port_io.h"
#else
#include "platform/host/port_io.h"
#endif

#endif
