#include "sim/broadcast/transmitter.h"

namespace sim {

namespace {
constexpr int kPacketBits = 41 * 8;
}

Transmitter::Transmitter(TransmitterOptions options) : options_(std::move(options)), rng_(options_.seed) {}

void Transmitter::AddNoise(Packet& packet)
{
    if (options_.bitErrorRate <= 0.0)
        return;
    // Gaps between flipped bits are geometric: one draw per flip, not per bit.
    std::geometric_distribution<int64_t> gap(options_.bitErrorRate);
    int bit = 0;
    for (;;) {
        if (untilNextFlip_ < 0)
            untilNextFlip_ = gap(rng_);
        if (bit + untilNextFlip_ >= kPacketBits) {
            untilNextFlip_ -= kPacketBits - bit;
            return;
        }
        bit += int(untilNextFlip_);
        packet[size_t(bit / 8)] ^= uint8_t(1 << (bit % 8));
        ++flipped_;
        ++bit;
        untilNextFlip_ = -1;
    }
}

void Transmitter::TransmitInto(const Packet& packet, std::vector<Packet>& out)
{
    for (int copy = 0; copy < options_.repeats; ++copy) {
        Packet p = packet;
        for (const ByteDamage& d : options_.damage)
            if (d.copy < 0 || d.copy == copy)
                Damage(p, d.offset, d.mask);
        AddNoise(p);
        out.push_back(p);
    }
}

std::vector<Packet> Transmitter::Transmit(const Packet& packet)
{
    std::vector<Packet> out;
    TransmitInto(packet, out);
    return out;
}

void Transmitter::SendTo(VirtualCard& card, const Packet& packet)
{
    for (const Packet& p : Transmit(packet))
        card.QueuePacket(p);
}

} // namespace sim
