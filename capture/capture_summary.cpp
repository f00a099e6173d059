#include "capture/capture_summary.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>

#include "platform/host/port_io_host.h"
#include "receiver/frame/state.h"
#include "sim/card_setup.h"
#include "sim/virtual_card.h"

namespace capture {

namespace {

constexpr uint64_t kGapUs = 1000000;
constexpr uint8_t kMarker = 0xDF;
constexpr uint16_t kPort = 736;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

sim::Packet ToPacket(const CaptureRecord& r)
{
    sim::Packet p;
    std::memcpy(p.data(), r.packet, p.size());
    return p;
}

// The library, fresh as at load, reading a virtual card in interrupt
// operation at port 736 that holds nothing until packets are queued.
class LibraryRun {
public:
    explicit LibraryRun(const std::vector<std::pair<uint32_t, int>>& registered)
    {
        ResetLibraryState();
        sim::CardConfig config = sim::DefaultRigConfig().card;
        config.base = kPort;
        card_.Config() = config;
        card_.SetLogging(false);
        previous_ = GetPortHandler();
        SetPortHandler(&card_);
        Lib.Settings.port = kPort;
        Lib.InterruptOperation = 1;
        for (const auto& [number, infoClass] : registered)
            RegisterInfo(int32_t(number), infoClass);
    }
    ~LibraryRun() { SetPortHandler(previous_); }
    LibraryRun(const LibraryRun&) = delete;
    LibraryRun& operator=(const LibraryRun&) = delete;

    // One drain of these packets; the records made ready are appended.
    void Drain(const CaptureRecord* records, size_t count, std::vector<InfoRecord>* delivered)
    {
        for (size_t i = 0; i < count; ++i)
            card_.QueuePacket(ToPacket(records[i]));
        const int32_t n = ReceiveInfo();
        for (int32_t i = 0; i < n; ++i) {
            InfoRecord r;
            if (DataAcquisition(i, &r))
                delivered->push_back(r);
        }
    }

private:
    sim::VirtualCard card_;
    PortHandler* previous_ = nullptr;
};

} // namespace

std::string ItemName(uint32_t number, int infoClass) { return Format("%X,%d", number, infoClass); }

bool ParseItemName(const std::string& text, uint32_t* number, int* infoClass)
{
    size_t comma = text.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 >= text.size())
        return false;
    char* end = nullptr;
    std::string n = text.substr(0, comma), c = text.substr(comma + 1);
    unsigned long value = std::strtoul(n.c_str(), &end, 16);
    if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(n[0])))
        return false;
    long cls = std::strtol(c.c_str(), &end, 10);
    if (*end != '\0' || cls < 0 || cls > 7 || !std::isdigit(static_cast<unsigned char>(c[0])))
        return false;
    *number = uint32_t(value);
    *infoClass = int(cls);
    return true;
}

std::vector<std::pair<uint32_t, int>> DemoSelection()
{
    std::vector<std::pair<uint32_t, int>> items = {{2, 1}, {0x12, 2}, {3, 1}, {0x13, 2}};
    for (uint32_t n = 0; n < 8; ++n)
        items.push_back({n, 2});
    return items;
}

Summary Summarize(const Capture& capture)
{
    Summary s;
    s.packets = capture.records.size();
    s.tornBytes = capture.tornBytes;
    uint64_t lastUs = 0;
    const uint8_t* previous = nullptr; // the last packet the drain would store
    for (const CaptureRecord& r : capture.records) {
        if (r.offsetUs > lastUs + kGapUs)
            s.gaps.push_back({r.offsetUs, r.offsetUs - lastUs});
        lastUs = std::max(lastUs, r.offsetUs);
        if (r.packet[0] != kMarker)
            ++s.markerErrors;
        else if (previous && std::memcmp(previous, r.packet, kCapturePacketSize) == 0)
            ++s.repeats;
        else
            previous = r.packet;
    }
    s.durationUs = lastUs;

    // One packet per drain, so that every record the library takes for new
    // shows as a change of its last record.
    LibraryRun library({});
    std::map<std::pair<int, uint32_t>, uint64_t> perItem;
    std::vector<InfoRecord> unused;
    for (const CaptureRecord& r : capture.records) {
        const InfoRecord before = Lib.LastRecord;
        const int32_t decodedBefore = Lib.DecodedCount;
        library.Drain(&r, 1, &unused);
        unused.clear();
        if (Lib.DecodedCount != decodedBefore && std::memcmp(&before, &Lib.LastRecord, sizeof before) != 0)
            ++perItem[{Lib.LastRecord.Class, Lib.LastRecord.Number}];
    }
    TestResult(&s.examined, &s.decoded);
    for (const auto& [key, count] : perItem)
        s.items.push_back({key.second, key.first, count});
    return s;
}

std::string FormatSummary(const Capture& capture, const Summary& s)
{
    const CaptureHeader& h = capture.header;
    std::string out;
    out += Format("format version %u; card kind code %X at port %X, interrupt line %d, channel %d, magazine %d, "
                  "region %d; %s%s\n",
                  h.version, h.cardKind, h.port, h.irq, h.channel, h.magazine, h.region,
                  (h.flags & kCapturePolled) ? "polled" : "on the driver's notification",
                  (h.flags & kCaptureInterruptOperation) ? ", interrupt operation" : "");
    const time_t seconds = time_t(h.startUs / 1000000);
    struct tm utc = {};
    gmtime_r(&seconds, &utc);
    char when[64];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &utc);
    out += Format("start %s.%03u UTC, duration %.3f s\n", when, unsigned(h.startUs % 1000000 / 1000),
                  double(s.durationUs) / 1e6);
    const double rate = s.durationUs > 0 ? double(s.packets) * 1e6 / double(s.durationUs) : 0.0;
    out += Format("packets %zu (%.1f/s), repeats %zu, marker errors %zu\n", s.packets, rate, s.repeats,
                  s.markerErrors);
    out += Format("examined %d, decoded %d, bad %d\n", s.examined, s.decoded, s.examined - s.decoded);
    std::string items;
    for (const ItemSeen& i : s.items)
        items += Format(" %s=%llu", ItemName(i.number, i.infoClass).c_str(), (unsigned long long)i.records);
    out += "items (records):" + (items.empty() ? std::string(" none") : items) + "\n";
    if (s.gaps.empty())
        out += "gaps longer than 1 s: none\n";
    for (const Gap& g : s.gaps)
        out += Format("gap of %.3f s before %.3f s\n", double(g.lengthUs) / 1e6, double(g.atUs) / 1e6);
    if (s.tornBytes)
        out += Format("torn last record: %zu bytes ignored\n", s.tornBytes);
    return out;
}

std::vector<InfoRecord> DeliveredRecords(const Capture& capture,
                                         const std::vector<std::pair<uint32_t, int>>& registered)
{
    LibraryRun library(registered);
    std::vector<InfoRecord> delivered;
    for (size_t at = 0; at < capture.records.size(); at += kDrainBatch)
        library.Drain(capture.records.data() + at, std::min(kDrainBatch, capture.records.size() - at), &delivered);
    return delivered;
}

std::string RecordJson(const InfoRecord& r)
{
    std::string payload;
    const size_t length = std::min<size_t>(r.PayloadLength, sizeof r.Payload);
    for (size_t i = 0; i < length; ++i)
        payload += Format("%02X", r.Payload[i]);
    return Format("{\"item\":\"%s\",\"number\":%u,\"class\":%u,\"flags\":%u,\"class_high_bit\":%u,\"aux\":%d,"
                  "\"segment\":%d,\"explicit_length\":%d,\"segmented\":%u,\"payload_length\":%u,\"payload\":\"%s\"}",
                  ItemName(r.Number, r.Class).c_str(), unsigned(r.Number), unsigned(r.Class), unsigned(r.Flags),
                  unsigned(r.ClassHighBit), int(r.Aux), int(r.Segment), int(r.ExplicitLength),
                  unsigned(r.Segmented), unsigned(r.PayloadLength), payload.c_str());
}

std::string ToHexText(const Capture& capture)
{
    std::string out = "# capture: one packet a line, its offset in seconds after '# +'\n";
    for (const CaptureRecord& r : capture.records) {
        for (int i = 0; i < kCapturePacketSize; ++i)
            out += Format(i ? " %02X" : "%02X", r.packet[i]);
        out += Format("  # +%llu.%06llu\n", (unsigned long long)(r.offsetUs / 1000000),
                      (unsigned long long)(r.offsetUs % 1000000));
    }
    return out;
}

bool FromHexText(const std::string& text, double packetsPerSecond, Capture* capture, std::string* error)
{
    capture->records.clear();
    capture->tornBytes = 0;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    uint64_t lastUs = 0;
    const uint64_t stepUs = packetsPerSecond > 0 ? uint64_t(1e6 / packetsPerSecond + 0.5) : 0;
    while (std::getline(in, line)) {
        ++number;
        std::string comment;
        size_t hash = line.find('#');
        if (hash != std::string::npos) {
            comment = line.substr(hash + 1);
            line.erase(hash);
        }
        std::vector<sim::Packet> packets;
        if (!sim::ParsePacketText(line, &packets, error)) {
            *error = "line " + std::to_string(number) + ": " + error->substr(error->find(':') + 2);
            return false;
        }
        if (packets.empty())
            continue;
        CaptureRecord r;
        std::memcpy(r.packet, packets[0].data(), kCapturePacketSize);
        unsigned long long whole = 0, micro = 0;
        char sign = 0;
        int used = 0;
        if (std::sscanf(comment.c_str(), " %c%llu.%6llu%n", &sign, &whole, &micro, &used) == 3 && sign == '+') {
            // The fraction as written: ".5" is half a second.
            size_t dot = comment.find('.');
            size_t digits = 0;
            while (dot + 1 + digits < comment.size() && std::isdigit(static_cast<unsigned char>(comment[dot + 1 + digits])))
                ++digits;
            for (size_t d = digits; d < 6; ++d)
                micro *= 10;
            r.offsetUs = whole * 1000000 + micro;
        } else {
            r.offsetUs = capture->records.empty() ? 0 : lastUs + stepUs;
        }
        lastUs = r.offsetUs;
        capture->records.push_back(r);
    }
    return true;
}

} // namespace capture
