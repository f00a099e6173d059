// A TV station that carries the data service: a channel, a teletext
// magazine, a packet rate and a bit-error rate. Its packets come from a
// pluggable source and are broadcast on its own timetable, whether or not
// anyone listens; the card receives them only while its tuner is set to the
// station's channel, and then offers them to its decoder with the magazine.
#ifndef VXL_SIM_STATION_H
#define VXL_SIM_STATION_H

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "sim/tuner_bus.h"
#include "sim/virtual_card.h"

namespace sim {

// Picture carrier (MHz) of a channel number as the receiver numbers them:
// DS-1..DS-57 as 1..57, Z-1..Z-37 as 61..97, Z-38..Z-42 as 101..105; 0.0 for
// 0, the empty numbers 58..60 and 98..100, and anything outside 1..105.
double PictureCarrierMHz(int channel);

// The next packet of a broadcast.
using PacketSource = std::function<Packet()>;

// Stand-in broadcast until a real one is plugged in: packets that start
// with the marker 0xDF and differ from each other (a running count).
PacketSource PlaceholderSource();
// The given packets over and over (none: the placeholder).
PacketSource CyclingSource(std::vector<Packet> packets);

struct StationConfig {
    int channel = 40;
    int magazine = 1;
    double packetsPerSecond = 25.0;
    double bitErrorRate = 0.0; // probability that a bit arrives flipped
    uint32_t seed = 1;         // for the bit errors: runs repeat exactly
};

class Station {
public:
    explicit Station(StationConfig config, PacketSource source = PlaceholderSource());

    const StationConfig& Config() const { return config_; }
    void SetSource(PacketSource source) { source_ = std::move(source); }
    // Broadcast from time 0 again, with the error generator reseeded.
    void Reset();

    // Whether the tuner is set to this station's channel.
    bool Receivable(const TunerBus& tuner) const;

    // Broadcasts every packet due up to `nowUs` (packet k is due at
    // k / rate seconds); those received go to the card's decoder.
    void Run(uint64_t nowUs, VirtualCard& card, const TunerBus& tuner);

    uint64_t Broadcast() const { return broadcast_; } // packets sent on air
    uint64_t Received() const { return received_; }   // of those, picked up by the tuner
    uint64_t Passed() const { return passed_; }       // of those, passed by the decoder
    uint64_t BitErrors() const { return bitErrors_; }

private:
    void Corrupt(Packet& packet);

    StationConfig config_;
    PacketSource source_;
    std::mt19937 rng_;
    uint64_t broadcast_ = 0;
    uint64_t received_ = 0;
    uint64_t passed_ = 0;
    uint64_t bitErrors_ = 0;
};

} // namespace sim

#endif
