// The library-wide state: the sum of the rooms' states, each declared in
// its room's header with one static instance (defined together in
// library_state.cpp) and written only by its room. Zero at load, apart
// from the constant sets each room gives its values.
#ifndef VXL_RECEIVER_DLL_LIBRARY_STATE_H
#define VXL_RECEIVER_DLL_LIBRARY_STATE_H

#include "receiver/card/detect.h"
#include "receiver/config/config_state.h"
#include "receiver/delivery/delivery.h"
#include "receiver/packets/packets.h"
#include "receiver/port/card_port.h"
#include "receiver/registry/registry.h"
#include "receiver/tuner/tuner.h"

// Puts the whole state back as it is at load (the driver handle included,
// which becomes invalid until the entry point runs again). For the tests
// and the host tools; inline, so that a binary that never calls it (the
// shipped DLLs) does not carry it.
inline void ResetLibraryState()
{
    ConfigRoom = ConfigState{};
    PortRoom = PortState{};
    RegistryRoom = RegistryState{};
    TunerRoom = TunerState{};
    CardRoom = CardState{};
    CardRoom.DriverHandle = INVALID_HANDLE_VALUE;
    PacketRoom = PacketState{};
    DeliveryRoom = DeliveryState{};
}

// The entry point's work, portable: OnLibraryEntry (platform/library_entry.h).
#include "platform/library_entry.h"

#endif
