// Windows side, for tests and the stand-in driver only (never linked into
// the shipped DLLs): puts a device behind the unchanged `in` and `out`
// instructions of the process.
//
// Wine runs 32-bit code without I/O permission, so every port instruction
// raises EXCEPTION_PRIV_INSTRUCTION. A vectored handler decodes the
// instruction at Eip (EC in al,dx; EE out dx,al; E4/E6 with an 8-bit port),
// hands the access to the device, sets AL for a read and steps over it.
#ifndef VXL_SIM_WINE_PORT_TRAP_H
#define VXL_SIM_WINE_PORT_TRAP_H

#include "platform/port_handler.h"

// Installs the handler once per process and routes accesses to `device`
// (nullptr: reads give 0xFF, writes go nowhere). Returns false when the
// handler could not be installed.
bool InstallPortTrap(PortHandler* device);
void SetTrapDevice(PortHandler* device);
// Port instructions the handler has emulated so far.
unsigned long TrappedAccesses();

#endif
