// The whole library state at one moment, each room's state byte for byte,
// for the tests that check that a call changes nothing.
#ifndef VXL_TESTS_SUPPORT_LIBRARY_SNAPSHOT_H
#define VXL_TESTS_SUPPORT_LIBRARY_SNAPSHOT_H

#include <cstring>

#include "receiver/dll/library_state.h"

class LibrarySnapshot {
public:
    LibrarySnapshot() { Each([](auto& kept, const auto& room) { std::memcpy(&kept, &room, sizeof kept); }); }

    // Whether every room's state still has the bytes it had.
    bool Unchanged() const
    {
        bool same = true;
        Each([&](const auto& kept, const auto& room) { same = same && std::memcmp(&kept, &room, sizeof kept) == 0; });
        return same;
    }

private:
    template <typename F>
    void Each(F f)
    {
        f(config_, ConfigRoom);
        f(port_, PortRoom);
        f(registry_, RegistryRoom);
        f(tuner_, TunerRoom);
        f(card_, CardRoom);
        f(packets_, PacketRoom);
        f(delivery_, DeliveryRoom);
    }
    template <typename F>
    void Each(F f) const
    {
        const_cast<LibrarySnapshot*>(this)->Each([&](auto& kept, const auto& room) { f(kept, room); });
    }

    ConfigState config_;
    PortState port_;
    RegistryState registry_;
    TunerState tuner_;
    CardState card_;
    PacketState packets_;
    DeliveryState delivery_;
};

#endif
