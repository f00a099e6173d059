#include "sim/station.h"

namespace sim {

namespace {

constexpr double kSpacingMHz = 8.0;
constexpr uint8_t kPacketMarker = 0xDF;

// The raster in the plan's own names: a run of DS or Z channels, its first
// channel's picture carrier, and where the run sits in the receiver's
// numbering.
struct Run {
    int firstNumber;
    int lastNumber;
    double firstPictureMHz;
};
constexpr Run kRaster[] = {
    {1, 3, 49.75},     // DS-1..3
    {4, 5, 77.25},     // DS-4..5
    {6, 12, 168.25},   // DS-6..12
    {13, 24, 471.25},  // DS-13..24
    {25, 57, 607.25},  // DS-25..57
    {61, 67, 112.25},  // Z-1..7
    {68, 97, 224.25},  // Z-8..37
    {101, 105, 567.25}, // Z-38..42
};

} // namespace

double PictureCarrierMHz(int channel)
{
    for (const Run& run : kRaster)
        if (channel >= run.firstNumber && channel <= run.lastNumber)
            return run.firstPictureMHz + kSpacingMHz * (channel - run.firstNumber);
    return 0.0;
}

PacketSource PlaceholderSource()
{
    uint32_t count = 0;
    return [count]() mutable {
        Packet p{};
        p[0] = kPacketMarker;
        ++count;
        for (size_t i = 1; i < p.size(); ++i)
            p[i] = uint8_t((count >> (8 * (i % 4))) + i);
        return p;
    };
}

PacketSource CyclingSource(std::vector<Packet> packets)
{
    if (packets.empty())
        return PlaceholderSource();
    size_t next = 0;
    return [packets = std::move(packets), next]() mutable {
        const Packet& p = packets[next];
        next = (next + 1) % packets.size();
        return p;
    };
}

Station::Station(StationConfig config, PacketSource source)
    : config_(config), source_(std::move(source)), rng_(config.seed)
{
}

void Station::Reset()
{
    rng_.seed(config_.seed);
    broadcast_ = received_ = passed_ = bitErrors_ = 0;
    replayNext_ = 0;
    replayBaseUs_ = 0;
    replayStarted_ = false;
    replayStartUs_ = 0;
}

void Station::SetReplay(Replay replay)
{
    replay_ = std::move(replay);
    replaying_ = true;
    replayNext_ = 0;
    replayBaseUs_ = 0;
    replayStarted_ = false;
    replayStartUs_ = 0;
    // A pass lasts to the last packet plus one mean spacing, so that a loop
    // keeps the recorded rhythm across the seam.
    const size_t n = replay_.packets.size();
    const uint64_t last = n ? replay_.packets.back().atUs : 0;
    const uint64_t spacing = n > 1 ? last / (n - 1) : 40000;
    replayCycleUs_ = last + (spacing ? spacing : 1);
}

bool Station::Receivable(const TunerBus& tuner) const
{
    double picture = PictureCarrierMHz(config_.channel);
    return picture > 0.0 && tuner.Receives(picture);
}

void Station::Send(Packet packet, bool onChannel, VirtualCard& card)
{
    ++broadcast_;
    if (!onChannel)
        return;
    ++received_;
    Corrupt(packet);
    if (card.OfferPacket(packet, config_.magazine))
        ++passed_;
}

void Station::RunReplay(uint64_t nowUs, VirtualCard& card, const TunerBus& tuner)
{
    const std::vector<TimedPacket>& packets = replay_.packets;
    if (packets.empty())
        return;
    // The recording starts when the card first takes the station in (tuned
    // to it, the decoder passing its magazine), so that none of it is lost
    // to the set-up.
    const bool onChannel = Receivable(tuner);
    if (!replayStarted_) {
        if (!onChannel || !card.DecoderPasses(config_.magazine))
            return;
        replayStarted_ = true;
        replayStartUs_ = nowUs;
    }
    auto next = [&]() -> bool { // false at the end of a replay played once
        if (replayNext_ >= packets.size()) {
            if (!replay_.loop)
                return false;
            replayNext_ = 0;
            replayBaseUs_ += replayCycleUs_;
        }
        return true;
    };
    if (replay_.speed <= 0.0) {
        // As fast as the reader drains: the next batch once the card's FIFO
        // is empty and the reader is not in the middle of a drain (with
        // interrupts, it switches the requests off while it drains); none
        // while the card does not take the station in, so none is lost.
        if (card.PendingPackets() != 0 || (card.InterruptOperation() && !card.InterruptRequests()) || !onChannel ||
            !card.DecoderPasses(config_.magazine))
            return;
        for (size_t i = 0; i < kReplayBatch && next(); ++i)
            Send(packets[replayNext_++].packet, onChannel, card);
        return;
    }
    // Recording time reached by now.
    const double recorded = double(nowUs - replayStartUs_) * replay_.speed;
    while (next() && double(replayBaseUs_ + packets[replayNext_].atUs) <= recorded)
        Send(packets[replayNext_++].packet, onChannel, card);
}

void Station::Run(uint64_t nowUs, VirtualCard& card, const TunerBus& tuner)
{
    if (replaying_) {
        RunReplay(nowUs, card, tuner);
        return;
    }
    if (config_.packetsPerSecond <= 0.0 || !source_)
        return;
    // Packets due by now, counted from time 0 so that no rounding accumulates.
    const uint64_t due = uint64_t(double(nowUs) * config_.packetsPerSecond / 1e6) + 1;
    const bool onChannel = Receivable(tuner);
    while (broadcast_ < due)
        Send(source_(), onChannel, card);
}

void Station::Corrupt(Packet& packet)
{
    if (config_.bitErrorRate <= 0.0)
        return;
    std::bernoulli_distribution flip(config_.bitErrorRate);
    for (auto& byte : packet)
        for (int bit = 0; bit < 8; ++bit)
            if (flip(rng_)) {
                byte ^= uint8_t(1 << bit);
                ++bitErrors_;
            }
}

} // namespace sim
