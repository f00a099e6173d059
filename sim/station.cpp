#include "sim/station.h"

#include <algorithm>
#include <cstdlib>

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

// A recording held whole.
class VectorFeed : public ReplayFeed {
public:
    explicit VectorFeed(std::vector<TimedPacket> packets) : packets_(std::move(packets)) {}
    bool Next(TimedPacket* packet) override
    {
        if (next_ >= packets_.size())
            return false;
        *packet = packets_[next_++];
        return true;
    }
    bool Rewind() override
    {
        next_ = 0;
        return true;
    }

private:
    std::vector<TimedPacket> packets_;
    size_t next_ = 0;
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
    if (replaying_)
        RestartReplay();
}

void Station::RestartReplay()
{
    if (feed_)
        feed_->Rewind();
    replayLoaded_ = false;
    replayEnded_ = false;
    replayCycleUs_ = 0;
    replayBaseUs_ = 0;
    passPackets_ = 0;
    passLastUs_ = 0;
    passCutUs_ = 0;
    firstPass_ = true;
    replaySteps_ = 0;
    firstStep_ = ReplayStep{};
    replayStarted_ = false;
    replayStartUs_ = 0;
    replaySent_ = false;
    replayLastSentUs_ = 0;
}

void Station::SetReplay(Replay replay)
{
    replay_ = std::move(replay);
    feed_ = replay_.feed ? replay_.feed : std::make_shared<VectorFeed>(std::move(replay_.packets));
    replay_.packets.clear();
    // The cap in recording time; one beyond any offset is none.
    const double capUs = replay_.maxGapS * 1e6 * replay_.speed;
    const bool capped = replay_.maxGapS > 0 && replay_.speed > 0 && capUs < 1.8e19;
    maxGapUs_ = capped ? std::max<uint64_t>(uint64_t(capUs), 1) : 0; // a cap is at least 1 us
    replaying_ = true;
    RestartReplay();
}

bool Station::LoadNext()
{
    if (replayLoaded_)
        return true;
    if (replayEnded_)
        return false;
    for (int pass = 0; pass < 2; ++pass) {
        TimedPacket p;
        if (feed_->Next(&p)) {
            ++passPackets_;
            // The first packet's offset counts from the recording's start.
            if (p.atUs < passLastUs_ || p.atUs - passLastUs_ > kReplayJumpUs) {
                // A step: played as if at the offset before, which puts it
                // one TV line after the packet before; the offsets after it
                // are measured from that offset again.
                if (firstPass_ && replaySteps_++ == 0)
                    firstStep_ = ReplayStep{passPackets_, passLastUs_, p.atUs};
                p.atUs = passLastUs_;
            } else {
                const uint64_t gap = p.atUs - passLastUs_;
                if (maxGapUs_ != 0 && gap > maxGapUs_)
                    passCutUs_ += gap - maxGapUs_;
                passLastUs_ = p.atUs;
            }
            p.atUs -= passCutUs_;
            replayPacket_ = p;
            replayLoaded_ = true;
            return true;
        }
        if (!replay_.loop || passPackets_ == 0 || pass > 0 || !feed_->Rewind())
            break;
        // A pass lasts to the last packet plus one mean spacing, so that a
        // loop keeps the recorded rhythm across the seam.
        if (replayCycleUs_ == 0) {
            const uint64_t played = passLastUs_ - passCutUs_;
            const uint64_t spacing = passPackets_ > 1 ? played / (passPackets_ - 1) : 40000;
            replayCycleUs_ = played + (spacing ? spacing : 1);
        }
        replayBaseUs_ += replayCycleUs_;
        passPackets_ = 0;
        passLastUs_ = 0;
        passCutUs_ = 0;
        firstPass_ = false;
    }
    replayEnded_ = true;
    return false;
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
    if (replay_.speed <= 0.0) {
        // As fast as the reader drains: the next batch once the card's FIFO
        // is empty and the reader is not in the middle of a drain (with
        // interrupts, it switches the requests off while it drains); none
        // while the card does not take the station in, so none is lost.
        if (card.PendingPackets() != 0 || (card.InterruptOperation() && !card.InterruptRequests()) || !onChannel ||
            !card.DecoderPasses(config_.magazine))
            return;
        for (size_t i = 0; i < kReplayBatch && LoadNext(); ++i) {
            Send(replayPacket_.packet, onChannel, card);
            replayLoaded_ = false;
        }
        return;
    }
    // Each packet at its recorded time, and never closer than a TV line to
    // the one before.
    while (LoadNext()) {
        double due = double(replayStartUs_) + double(replayBaseUs_ + replayPacket_.atUs) / replay_.speed;
        if (replaySent_ && due < replayLastSentUs_ + double(kReplayLineUs))
            due = replayLastSentUs_ + double(kReplayLineUs);
        if (due > double(nowUs))
            break;
        Send(replayPacket_.packet, onChannel, card);
        replayLoaded_ = false;
        replaySent_ = true;
        replayLastSentUs_ = due;
    }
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

// The market's options (the default broadcast's), for the station's settings.
namespace {

bool DigitsAt(const std::string& s, size_t at, size_t n, int* value)
{
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    *value = v;
    return true;
}

bool CalendarDay(int y, int m, int d)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1900 || m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

} // namespace

bool ParseMarketOption(const std::string& key, const std::string& value, MarketOptions* market, std::string* why)
{
    why->clear();
    if (key == "start") {
        int h, m, s;
        if (value.size() != 8 || value[2] != ':' || value[5] != ':' || !DigitsAt(value, 0, 2, &h) ||
            !DigitsAt(value, 3, 2, &m) || !DigitsAt(value, 6, 2, &s) || h > 23 || m > 59 || s > 59)
            *why = "start is HH:MM:SS, 00:00:00 to 23:59:59";
        else
            market->startS = h * 3600 + m * 60 + s;
        return true;
    }
    if (key == "date") {
        int y, m, d;
        if (value.size() != 8 || !DigitsAt(value, 0, 4, &y) || !DigitsAt(value, 4, 2, &m) ||
            !DigitsAt(value, 6, 2, &d) || !CalendarDay(y, m, d))
            *why = "date is YYYYMMDD, a calendar day from 1900";
        else
            market->date = uint32_t(y * 10000 + m * 100 + d);
        return true;
    }
    if (key == "pace") {
        char* end = nullptr;
        const double k = std::strtod(value.c_str(), &end);
        if (value.empty() || end != value.c_str() + value.size() || !(k >= 1.0 && k <= kMaxPace))
            *why = "pace is a number from 1 to 3600 (broadcast seconds per real second)";
        else
            market->pace = k;
        return true;
    }
    if (key == "market_seed") {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(value.c_str(), &end, 0);
        if (value.empty() || value[0] == '-' || end != value.c_str() + value.size() || n > 0xFFFFFFFFull)
            *why = "market_seed is a number from 0 to 4294967295";
        else
            market->marketSeed = uint32_t(n);
        return true;
    }
    return false;
}

} // namespace sim
