// The configuration room's state: the card's settings and the television
// channel. The application build reads them from vxlrcv6.ini
// (ReadCardConfiguration); the setup build takes them from TestPcVersion's
// record. Other rooms read them in place and write them only through the
// operations below.
#ifndef VXL_RECEIVER_CONFIG_CONFIG_STATE_H
#define VXL_RECEIVER_CONFIG_CONFIG_STATE_H

#include <stdint.h>

#include "include/vxlrcv.h"

struct ConfigState {
    CardSettings Settings = {};
    int32_t TvChannel = 0;
};

extern ConfigState ConfigRoom;

// A detection's result in Settings.reserved: the card kind,
// VXL_INIT_SETUP_INCOMPLETE, or 0 while no card has answered.
inline void SetDetectionResult(int32_t result) { ConfigRoom.Settings.reserved = result; }

// The code TestPcVersion writes back (Settings.kindCode).
inline void SetKindCode(int32_t kindCode) { ConfigRoom.Settings.kindCode = kindCode; }

// TestPcVersion's copy of the caller's record: port, frame code, IRQ,
// magazine and region (offsets 0..17).
inline void TakeSetupSettings(const CardSettings& from)
{
    CardSettings& s = ConfigRoom.Settings;
    s.port = from.port;
    s.frameCode = from.frameCode;
    s.irq = from.irq;
    s.magazine = from.magazine;
    s.region = from.region;
}

#endif
