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

// A recorded broadcast played back at its own timing: each packet with its
// arrival offset, in rising order.
struct TimedPacket {
    uint64_t atUs = 0;
    Packet packet{};
};
struct Replay {
    std::vector<TimedPacket> packets;
    double speed = 1.0; // K times faster than recorded; 0: as fast as the reader drains
    bool loop = false;  // start again after the last packet; otherwise go quiet
};

// At speed 0 a batch this large is offered whenever the card's FIFO is empty
// and the reader has finished its drain: a drain then never meets more
// packets than StagingBuffer holds.
constexpr size_t kReplayBatch = 64;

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
    // Plays a recording instead of the source (its own timing; the rate is not used).
    void SetReplay(Replay replay);
    // A replay played once has sent its last packet.
    bool ReplayDone() const { return replaying_ && !replay_.loop && replayNext_ >= replay_.packets.size(); }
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
    void Send(Packet packet, bool onChannel, VirtualCard& card);
    void RunReplay(uint64_t nowUs, VirtualCard& card, const TunerBus& tuner);

    StationConfig config_;
    PacketSource source_;
    std::mt19937 rng_;
    uint64_t broadcast_ = 0;
    uint64_t received_ = 0;
    uint64_t passed_ = 0;
    uint64_t bitErrors_ = 0;

    bool replaying_ = false;
    Replay replay_;
    uint64_t replayCycleUs_ = 0; // one pass of the recording, for looping
    size_t replayNext_ = 0;      // next packet of the recording
    uint64_t replayBaseUs_ = 0;  // recording time at which the current pass began
    bool replayStarted_ = false;
    uint64_t replayStartUs_ = 0; // clock time at which the card first took the station in
};

} // namespace sim

#endif
