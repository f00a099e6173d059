// Host build only: attach the device that answers the library's port I/O.
// With nothing attached the bus behaves like an empty ISA slot: reads give
// 0xFF and writes go nowhere.
#ifndef VXL_PLATFORM_HOST_PORT_IO_HOST_H
#define VXL_PLATFORM_HOST_PORT_IO_HOST_H

#include "platform/port_handler.h"

void SetPortHandler(PortHandler* handler);
PortHandler* GetPortHandler();

#endif
