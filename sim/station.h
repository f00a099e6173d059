// A TV station that carries the data service: a channel, a teletext
// magazine, a packet rate and a bit-error rate. Its packets come from a
// pluggable source and are broadcast on its own timetable, whether or not
// anyone listens; the card receives them only while its tuner is set to the
// station's channel, and then offers them to its decoder with the magazine.
#ifndef VXL_SIM_STATION_H
#define VXL_SIM_STATION_H

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "format/capture_format.h"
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
// arrival offset. Offsets normally rise; one that lies before the last one
// played by its offset, or more than a day after it (a damaged record),
// is a step: it plays one TV line after the packet before, and the packets
// after it play at their own offsets again.
struct TimedPacket {
    uint64_t atUs = 0;
    Packet packet{};
};
// Where a replay's packets come from, in order, read as the replay plays.
class ReplayFeed {
public:
    virtual ~ReplayFeed() = default;
    virtual bool Next(TimedPacket* packet) = 0; // false at the end of the recording
    virtual bool Rewind() = 0;                   // back to its first packet
};
struct Replay {
    std::vector<TimedPacket> packets;  // a recording held whole (tests, small files)
    std::shared_ptr<ReplayFeed> feed;  // or one read as it plays; used instead of `packets` when set
    double speed = 1.0; // K times faster than recorded; 0: as fast as the reader drains
    bool loop = false;  // start again after the last packet; otherwise go quiet
    double maxGapS = 0; // no gap between packets plays longer than this (seconds played); 0: no cap
};

// A time stamp more than this after the one before is taken for damage, not
// for a silence (format/capture_format.h).
constexpr uint64_t kReplayJumpUs = kDamagedStepUs;

// The first step of a recording's time stamps (back, or ahead by more than
// a day): the packet record's number in the recording (1 for the first) and
// the two offsets.
struct ReplayStep {
    uint64_t record = 0;
    uint64_t fromUs = 0; // the last offset played by
    uint64_t toUs = 0;   // the record's own
};

// At speed 0 a batch this large is offered whenever the card's FIFO is empty
// and the reader has finished its drain: a drain then never meets more
// packets than StagingBuffer holds.
constexpr size_t kReplayBatch = 64;
// At a speed above 0 no two packets reach the card closer than one TV line
// (64 us, the card's data slicer takes at most one packet a line): records
// with equal or backward offsets, or a speed that squeezes them closer, play
// at that spacing, and a looped pass lasts at least that long per packet.
constexpr uint64_t kReplayLineUs = 64;

// The default broadcast's market (sim/carousel/): the broadcast time it
// starts at and how fast that time runs. The packet rate stays the
// station's: at a fast pace each packet carries more broadcast time.
struct MarketOptions {
    int startS = 10 * 3600 + 5 * 60; // start=HH:MM:SS, seconds after midnight
    uint32_t date = 19980610;        // date=YYYYMMDD, the first trading day
    double pace = 1.0;               // pace=K: K broadcast seconds per real second, 1 to 3600
    uint32_t marketSeed = 1;         // market_seed=S: the market's movements
};
constexpr double kMaxPace = 3600.0;

// One of the market's station options, key lower case: "start" (HH:MM:SS,
// 00:00:00 to 23:59:59), "date" (YYYYMMDD, a real calendar day from 1900),
// "pace" (a number from 1 to 3600) or "market_seed" (0 to 4294967295).
// Returns false when `key` is none of them; otherwise true with `*why`
// empty, or with `*why` saying what is wrong with the value.
bool ParseMarketOption(const std::string& key, const std::string& value, MarketOptions* market, std::string* why);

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
    bool ReplayDone() const { return replaying_ && replayEnded_; }
    // Steps of the recording's time stamps met so far (a loop counts its
    // first pass only), and the first of them.
    uint64_t ReplaySteps() const { return replaySteps_; }
    const ReplayStep& FirstReplayStep() const { return firstStep_; }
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
    bool LoadNext(); // the next packet of the replay into replayPacket_; false at its end
    void RestartReplay();

    StationConfig config_;
    PacketSource source_;
    std::mt19937 rng_;
    uint64_t broadcast_ = 0;
    uint64_t received_ = 0;
    uint64_t passed_ = 0;
    uint64_t bitErrors_ = 0;

    bool replaying_ = false;
    Replay replay_;
    std::shared_ptr<ReplayFeed> feed_;
    TimedPacket replayPacket_;     // the next packet to send, when replayLoaded_
    bool replayLoaded_ = false;
    bool replayEnded_ = false;
    uint64_t replayCycleUs_ = 0;   // one pass of the recording, for looping; 0 until the first pass ended
    uint64_t replayBaseUs_ = 0;    // recording time at which the current pass began
    uint64_t passPackets_ = 0;     // packets of the current pass read so far
    uint64_t passLastUs_ = 0;      // and the last offset played by (a step's is not)
    uint64_t passCutUs_ = 0;       // recording time the gap cap has taken out of this pass
    uint64_t maxGapUs_ = 0;        // the cap in recording time; 0: none
    bool firstPass_ = true;
    uint64_t replaySteps_ = 0;
    ReplayStep firstStep_;
    bool replayStarted_ = false;
    uint64_t replayStartUs_ = 0;   // clock time at which the card first took the station in
    bool replaySent_ = false;
    double replayLastSentUs_ = 0;  // clock time at which the last packet was due
};

} // namespace sim

#endif
