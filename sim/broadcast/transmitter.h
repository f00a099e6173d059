// A station's transmitter between the encoder and the card: sends each
// packet several times in a row (as the broadcast does, which gives the
// receiver's majority repair its three copies), flips bits at a bit-error
// rate from a seeded generator, and damages chosen bytes on purpose.
#ifndef VXL_SIM_BROADCAST_TRANSMITTER_H
#define VXL_SIM_BROADCAST_TRANSMITTER_H

#include <cstdint>
#include <random>
#include <vector>

#include "sim/virtual_card.h"

namespace sim {

// XORs `mask` into byte `offset` of copy `copy` of every packet (copy -1:
// every copy).
struct ByteDamage {
    int offset = 0;
    uint8_t mask = 0;
    int copy = -1;
};

struct TransmitterOptions {
    int repeats = 1;            // copies of each packet, one after the other
    double bitErrorRate = 0.0;  // chance of each of the 328 bits of a copy flipping
    uint32_t seed = 1;
    std::vector<ByteDamage> damage;
};

class Transmitter {
public:
    explicit Transmitter(TransmitterOptions options = {});

    // The copies of one packet as the card's slicer would see them.
    std::vector<Packet> Transmit(const Packet& packet);
    // The same, appended to `out`.
    void TransmitInto(const Packet& packet, std::vector<Packet>& out);
    // The same, queued into the card's FIFO (unconditionally).
    void SendTo(VirtualCard& card, const Packet& packet);

    // Flips each bit of the packet with the configured rate.
    void AddNoise(Packet& packet);
    uint64_t BitsFlipped() const { return flipped_; }
    TransmitterOptions& Options() { return options_; }

    static void Damage(Packet& packet, int offset, uint8_t mask) { packet[size_t(offset)] ^= mask; }

private:
    TransmitterOptions options_;
    std::mt19937 rng_;
    int64_t untilNextFlip_ = -1; // bits left before the next flip; -1: draw anew
    uint64_t flipped_ = 0;
};

} // namespace sim

#endif
