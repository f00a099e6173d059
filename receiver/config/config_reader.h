// The application build's reader of vxlrcv6.ini, with the library's own
// defaults (port 736, frame code 0; the setup program's differ).
#ifndef VXL_RECEIVER_CONFIG_CONFIG_READER_H
#define VXL_RECEIVER_CONFIG_CONFIG_READER_H

#include "receiver/config/config_keys.h"

// Reads the card section into ConfigRoom.Settings and .TvChannel
// (receiver/config/config_state.h): the port as its low 16 bits, the
// magazine as its low 8 bits, the rest as read. The exchange rates are read
// and dropped (the library does not use them).
void ReadCardConfiguration();

// Reads the thirteen REGISTER_INFO values (at most 5 characters each, empty
// when absent); entries[i] is key number i + 1.
void ReadRegisterEntries(char entries[kRegisterEntryCount][kRegisterValueSize]);

#endif
