// libFuzzer target: the capture reader, vxlcap-info's summary and the
// virtual card's replay, on any bytes as a capture file. The first byte
// chooses the replay (speed, gap cap, loop); the rest is the file.
//
// Checked on every input: the reader accounts for every byte it read (the
// header, the packet records, a torn last record, the closing record and
// what lies after it); the summary's gaps are longer than a second and its
// duration is a stamp of the file; and the replay of a file with a gap cap
// plays every packet within one cap (or one TV line) after the one before
// it, whatever its stamps say: a damaged stamp never stalls it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_summary.h"
#include "format/capture_reader.h"
#include "sim/station.h"
#include "tests/tuner/bus_patterns.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The capture read as it plays.
class Feed : public sim::ReplayFeed {
public:
    explicit Feed(const std::string& bytes)
    {
        std::string error;
        open_ = reader_.Open(std::make_unique<capture::MemorySource>(bytes), &error);
    }
    bool Next(sim::TimedPacket* packet) override
    {
        CaptureRecord r;
        if (!open_ || !reader_.Next(&r))
            return false;
        packet->atUs = r.offsetUs;
        std::copy(r.packet, r.packet + kCapturePacketSize, packet->packet.begin());
        return true;
    }
    bool Rewind() override { return open_ && reader_.Rewind(); }

private:
    capture::CaptureReader reader_;
    bool open_ = false;
};

// The reader: every byte accounted for.
void CheckReader(const std::string& file, uint64_t* packets, std::vector<uint64_t>* stamps)
{
    capture::CaptureReader reader;
    std::string error;
    *packets = 0;
    if (!reader.Open(std::make_unique<capture::MemorySource>(file), &error)) {
        Check(!error.empty());
        return;
    }
    const size_t header = reader.Header().headerSize;
    Check(header >= size_t(kCaptureHeaderSize10) && header <= file.size());
    CaptureRecord r;
    while (reader.Next(&r))
        stamps->push_back(r.offsetUs);
    *packets = reader.Packets();
    Check(*packets == stamps->size());
    const uint64_t records = *packets + reader.OtherControlRecords() + (reader.Closing() ? 1 : 0);
    Check(header + records * kCaptureRecordSize + reader.TornBytes() + reader.TrailingBytes() == file.size());
    Check(reader.TornBytes() < size_t(kCaptureRecordSize));
    Check(!reader.Closing() || reader.TornBytes() == 0);
    // A second pass reads the same.
    Check(reader.Rewind());
    uint64_t again = 0;
    while (reader.Next(&r))
        Check(again < stamps->size() && r.offsetUs == (*stamps)[again++]);
    Check(again == *packets);
}

void CheckSummary(const std::string& file, const std::vector<uint64_t>& stamps)
{
    capture::CaptureReader reader;
    std::string error;
    if (!reader.Open(std::make_unique<capture::MemorySource>(file), &error))
        return;
    const capture::Summary s = capture::Summarize(reader);
    Check(s.packets == stamps.size());
    Check(s.damagedStamps + s.backwardSteps <= s.packets);
    bool durationIsAStamp = s.durationUs == 0;
    for (uint64_t us : stamps)
        durationIsAStamp = durationIsAStamp || us == s.durationUs;
    Check(durationIsAStamp);
    for (const capture::Gap& g : s.gaps)
        Check(g.lengthUs > kCaptureGapUs && g.lengthUs <= kDamagedStepUs && g.atUs <= s.durationUs);
    Check(!capture::FormatSummary(s).empty());
}

// A three-wire tuner on channel 40, the card taking the station in.
void TuneTo40(sim::TunerBus& tuner)
{
    for (uint8_t w : ThreeWirePattern(Bits(8 * 32768 + 15305, 19)))
        tuner.Write(w);
}

size_t Drain(sim::VirtualCard& card)
{
    size_t n = 0;
    while (card.PendingPackets()) {
        card.Out(736, 2);
        for (int i = 0; i < kCapturePacketSize; ++i) {
            card.In(736 + 2);
            card.In(736);
        }
        ++n;
    }
    return n;
}

void CheckReplay(uint8_t choice, const std::string& file, uint64_t packets)
{
    static const double kSpeeds[] = {1.0, 1000.0, 0.5, 0.0};
    static const double kCaps[] = {0.5, 2.0, 1e-7, 0.0};
    sim::Replay replay;
    replay.speed = kSpeeds[choice & 3];
    replay.maxGapS = kCaps[(choice >> 2) & 3];
    replay.loop = (choice >> 4) & 1;
    replay.feed = std::make_shared<Feed>(file);
    sim::VirtualCard card;
    card.Config().fifoCapacity = 100000;
    sim::TunerBus tuner{sim::TunerKind::ThreeWire};
    TuneTo40(tuner);
    sim::Station station{sim::StationConfig{40, 1, 25.0, 0.0, 1}};
    station.SetReplay(replay);
    if (replay.speed == 0.0) {
        // As fast as the reader drains: every packet, a batch at a time.
        size_t read = 0;
        for (uint64_t round = 0; round <= packets / sim::kReplayBatch + 1 && !(replay.loop && read > packets); ++round) {
            station.Run(round, card, tuner);
            read += Drain(card);
        }
        Check(replay.loop ? read >= packets : read == packets);
        Check(replay.loop || station.ReplayDone());
        return;
    }
    if (replay.maxGapS == 0.0)
        return; // the recorded silences, however long: nothing to bound
    // Each packet at most one cap (in seconds played) or one TV line after
    // the one before; a loop's pass no longer.
    const uint64_t stepUs = std::max<uint64_t>(uint64_t(replay.maxGapS * 1e6), 1) + sim::kReplayLineUs + 1;
    const uint64_t boundUs = (packets + 1) * stepUs;
    const uint64_t tickUs = std::max<uint64_t>(boundUs / 256, 1);
    size_t read = 0;
    for (uint64_t now = 0; now <= boundUs + tickUs && !(replay.loop && read > packets); now += tickUs) {
        station.Run(now, card, tuner);
        read += Drain(card);
    }
    Check(replay.loop ? read >= packets : read == packets && station.ReplayDone());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    uint64_t packets = 0;
    std::vector<uint64_t> stamps;
    CheckReader(file, &packets, &stamps);
    CheckSummary(file, stamps);
    CheckReplay(data[0], file, packets);
    return 0;
}
