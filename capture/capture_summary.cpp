#include "capture/capture_summary.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iconv.h>
#include <map>
#include <sstream>

#include "platform/host/port_io_host.h"
#include "receiver/card/detect.h"
#include "receiver/config/config_state.h"
#include "receiver/dll/library_state.h"
#include "receiver/packets/packets.h"
#include "sim/virtual_rig.h"
#include "sim/virtual_card.h"

namespace capture {

namespace {

constexpr uint16_t kPort = 736;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[2048];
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

} // namespace

std::string TextOfCodePage936(const char* text)
{
    std::string out;
    iconv_t gbk = iconv_open("UTF-8", "GBK");
    const size_t length = std::strlen(text);
    size_t at = 0;
    while (at < length) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F || c == '"' || c == '\\')
                out += Format("\\x%02X", c);
            else
                out += char(c);
            ++at;
            continue;
        }
        // One character of two bytes (or GB 18030's four, which GBK lacks).
        char utf8[8];
        char* in = const_cast<char*>(text + at);
        size_t inLeft = length - at >= 2 ? 2 : length - at;
        char* to = utf8;
        size_t toLeft = sizeof utf8;
        if (gbk != iconv_t(-1) && iconv(gbk, &in, &inLeft, &to, &toLeft) != size_t(-1) && inLeft == 0) {
            out.append(utf8, size_t(to - utf8));
            at += 2;
        } else {
            if (gbk != iconv_t(-1))
                iconv(gbk, nullptr, nullptr, nullptr, nullptr);
            out += Format("\\x%02X", c);
            ++at;
        }
    }
    if (gbk != iconv_t(-1))
        iconv_close(gbk);
    return out;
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
        ConfigRoom.Settings.port = kPort;
        SetInterruptOperation(1);
        for (const auto& [number, infoClass] : registered)
            RegisterInfo(int32_t(number), infoClass);
    }
    ~LibraryRun() { SetPortHandler(previous_); }
    LibraryRun(const LibraryRun&) = delete;
    LibraryRun& operator=(const LibraryRun&) = delete;

    // One drain of these packets; the records made ready are handed over.
    template <typename Take>
    void Drain(const CaptureRecord* records, size_t count, Take&& take)
    {
        for (size_t i = 0; i < count; ++i)
            card_.QueuePacket(ToPacket(records[i]));
        const int32_t n = ReceiveInfo();
        for (int32_t i = 0; i < n; ++i) {
            InfoRecord r;
            if (DataAcquisition(i, &r))
                take(r);
        }
    }

private:
    sim::VirtualCard card_;
    PortHandler* previous_ = nullptr;
};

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

ItemDelivery DeliveryOf(uint32_t number, int infoClass)
{
    if (infoClass == 4 || infoClass == 5)
        return ItemDelivery::Always;
    if (infoClass == 3 && number >= 0x200)
        return ItemDelivery::StoredWhenRegistered;
    return ItemDelivery::WhenRegistered;
}

std::string MissingItemWarning(const std::string& typed, const std::vector<ItemSeen>& carried)
{
    uint32_t number;
    int infoClass;
    if (!ParseItemName(typed, &number, &infoClass))
        return "";
    auto carries = [&](uint32_t n, int c) {
        return std::any_of(carried.begin(), carried.end(),
                           [&](const ItemSeen& i) { return i.number == n && i.infoClass == c; });
    };
    if (carries(number, infoClass))
        return "";
    std::string warning = "no item " + ItemName(number, infoClass) + " (hexadecimal) in this capture";
    // A number of decimal digits may have been meant in decimal.
    const std::string digits = typed.substr(0, typed.find(','));
    if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 9) {
        const uint32_t decimal = uint32_t(std::strtoul(digits.c_str(), nullptr, 10));
        if (decimal != number)
            warning += "; decimal " + std::to_string(decimal) + " is " + ItemName(decimal, infoClass) +
                       (carries(decimal, infoClass) ? "" : ", which it does not carry either");
    }
    return warning;
}

std::vector<std::pair<uint32_t, int>> DemoSelection()
{
    std::vector<std::pair<uint32_t, int>> items = {{2, 1}, {0x12, 2}, {3, 1}, {0x13, 2}};
    for (uint32_t n = 0; n < 8; ++n)
        items.push_back({n, 2});
    return items;
}

SummaryBuilder::SummaryBuilder(const CaptureHeader& header) : library_(std::make_unique<LibraryRun>(
                                                                     std::vector<std::pair<uint32_t, int>>{}))
{
    s_.header = header;
}

SummaryBuilder::~SummaryBuilder() = default;

void SummaryBuilder::Count(const StampVerdict& v)
{
    switch (v.kind) {
    case StampKind::Damaged:
        if (s_.damagedStamps++ == 0) {
            s_.firstDamagedRecord = v.record;
            s_.firstDamagedFromUs = v.latestUs;
            s_.firstDamagedUs = v.stampUs;
        }
        break;
    case StampKind::Gap:
        if (s_.gaps.size() < kMaxGapsListed)
            s_.gaps.push_back({v.stampUs, v.stampUs - v.latestUs});
        ++s_.gapCount;
        break;
    case StampKind::Back:
        ++s_.backwardSteps;
        s_.largestBackUs = std::max(s_.largestBackUs, v.previousUs - v.stampUs);
        break;
    case StampKind::Equal:
        ++s_.equalStamps;
        break;
    case StampKind::Rising:
        break;
    }
}

void SummaryBuilder::Add(const CaptureRecord& r)
{
    ++s_.packets;
    StampVerdict told[2];
    for (int i = 0, n = stamps_.Take(r.offsetUs, told); i < n; ++i)
        Count(told[i]);
    if (r.packet[0] != kPacketMarker) {
        ++s_.markerErrors;
    } else if (havePrevious_ && std::memcmp(previous_, r.packet, kCapturePacketSize) == 0) {
        ++s_.repeats;
    } else {
        std::memcpy(previous_, r.packet, kCapturePacketSize);
        havePrevious_ = true;
    }

    // One packet per drain, so that every record the library takes for new
    // shows as a change of its last record.
    const InfoRecord before = PacketRoom.LastRecord;
    const int32_t decodedBefore = PacketRoom.DecodedCount;
    library_->Drain(&r, 1, [](const InfoRecord&) {});
    if (PacketRoom.DecodedCount != decodedBefore && std::memcmp(&before, &PacketRoom.LastRecord, sizeof before) != 0)
        ++perItem_[{PacketRoom.LastRecord.Class, PacketRoom.LastRecord.Number}];
}

Summary SummaryBuilder::Finish(size_t tornBytes, const std::optional<CaptureClosing>& closing, uint64_t trailingBytes,
                               bool readFailed)
{
    StampVerdict last[1];
    if (stamps_.Finish(last))
        Count(last[0]);
    s_.durationUs = stamps_.LatestUs();
    s_.tornBytes = tornBytes;
    s_.closing = closing;
    s_.trailingBytes = trailingBytes;
    s_.readFailed = readFailed;
    TestResult(&s_.examined, &s_.decoded);
    s_.items.clear();
    for (const auto& [key, count] : perItem_)
        s_.items.push_back({key.second, key.first, count});
    return s_;
}

Summary Summarize(const Capture& capture)
{
    SummaryBuilder builder(capture.header);
    for (const CaptureRecord& r : capture.records)
        builder.Add(r);
    return builder.Finish(capture.tornBytes, capture.closing, 0, false);
}

Summary Summarize(CaptureReader& reader)
{
    SummaryBuilder builder(reader.Header());
    CaptureRecord r;
    while (reader.Next(&r))
        builder.Add(r);
    return builder.Finish(reader.TornBytes(), reader.Closing(), reader.TrailingBytes(), reader.ReadFailed());
}

namespace {

std::string Count(uint64_t n) { return n == kCountUnknown ? std::string("unknown") : std::to_string(n); }

} // namespace

std::string FormatSummary(const Summary& s)
{
    const CaptureHeader& h = s.header;
    std::string out;
    out += Format("format version %u.%u; card kind code %X at port %X, interrupt line %d, channel %d, magazine %d, "
                  "region %d; %s%s\n",
                  h.version, h.minor, h.cardKind, h.port, h.irq, h.channel, h.magazine, h.region,
                  (h.flags & kCapturePolled) ? "polled" : "on the driver's notification",
                  (h.flags & kCaptureInterruptOperation) ? ", interrupt operation" : "");
    if (h.minor >= 1) {
        const char* clock = h.clock == kClockPerformanceCounter ? "performance counter"
                            : h.clock == kClockTickCount        ? "tick count"
                                                                : "unknown clock";
        std::string zone = "unknown";
        if (h.timeZoneMinutes != kTimeZoneUnknown) {
            const int m = h.timeZoneMinutes < 0 ? -h.timeZoneMinutes : h.timeZoneMinutes;
            zone = Format("UTC%c%02d:%02d", h.timeZoneMinutes < 0 ? '-' : '+', m / 60, m % 60);
        }
        out += Format("station \"%s\", place \"%s\"; written by %s on %s; time zone %s; %s, resolution %u ns\n",
                      TextOfCodePage936(h.station).c_str(), TextOfCodePage936(h.place).c_str(),
                      h.program[0] ? TextOfCodePage936(h.program).c_str() : "?",
                      h.system[0] ? TextOfCodePage936(h.system).c_str() : "?",
                      zone.c_str(), clock, unsigned(h.resolutionNs));
    }
    const time_t seconds = time_t(h.startUs / 1000000);
    struct tm utc = {};
    gmtime_r(&seconds, &utc);
    char when[64];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &utc);
    out += Format("start %s.%03u UTC, duration %.3f s\n", when, unsigned(h.startUs % 1000000 / 1000),
                  double(s.durationUs) / 1e6);
    const double rate = s.durationUs > 0 ? double(s.packets) * 1e6 / double(s.durationUs) : 0.0;
    out += Format("packets %llu (%.1f/s), repeats %llu, marker errors %llu\n", (unsigned long long)s.packets, rate,
                  (unsigned long long)s.repeats, (unsigned long long)s.markerErrors);
    out += Format("examined %d, decoded %d, bad %d\n", s.examined, s.decoded, s.examined - s.decoded);
    std::string items;
    bool registered = false, stored = false;
    for (const ItemSeen& i : s.items) {
        const ItemDelivery d = DeliveryOf(i.number, i.infoClass);
        registered = registered || d == ItemDelivery::WhenRegistered;
        stored = stored || d == ItemDelivery::StoredWhenRegistered;
        items += Format(" %s=%llu%s", ItemName(i.number, i.infoClass).c_str(), (unsigned long long)i.records,
                        d == ItemDelivery::WhenRegistered         ? "[r]"
                        : d == ItemDelivery::StoredWhenRegistered ? "[s]"
                                                                  : "");
    }
    out += "items (number,class as vxlrcv6.ini writes them, the number in hexadecimal; =records):" +
           (items.empty() ? std::string(" none") : items) + "\n";
    if (registered)
        out += "  [r] delivered only when registered (RegisterInfo, or the items of vxlrcv6.ini); a sub-item only "
               "when registered itself\n";
    if (stored)
        out += "  [s] never stored by the library unless it, or the item it belongs to, is registered\n";
    if (s.gapCount == 0)
        out += "gaps longer than 1 s: none\n";
    for (const Gap& g : s.gaps)
        out += Format("gap of %.3f s before %.3f s\n", double(g.lengthUs) / 1e6, double(g.atUs) / 1e6);
    if (s.gapCount > s.gaps.size())
        out += Format("... %llu gaps longer than 1 s in all\n", (unsigned long long)s.gapCount);
    if (s.backwardSteps == 0 && s.equalStamps == 0)
        out += "time stamps: rising\n";
    else
        out += Format("time stamps: %llu steps back (largest %.6f s), %llu equal to the one before\n",
                      (unsigned long long)s.backwardSteps, double(s.largestBackUs) / 1e6,
                      (unsigned long long)s.equalStamps);
    if (s.damagedStamps)
        out += Format("damaged time stamps (ahead of the stamps on both sides, or more than a day ahead): %llu, the "
                      "first at record %llu: %llu.%06llu s after %llu.%06llu s (not in the duration, no gap; the "
                      "replay plays each one TV line after the packet before)\n",
                      (unsigned long long)s.damagedStamps, (unsigned long long)s.firstDamagedRecord,
                      (unsigned long long)(s.firstDamagedUs / 1000000), (unsigned long long)(s.firstDamagedUs % 1000000),
                      (unsigned long long)(s.firstDamagedFromUs / 1000000),
                      (unsigned long long)(s.firstDamagedFromUs % 1000000));
    if (s.tornBytes)
        out += Format("torn last record: %zu bytes ignored\n", s.tornBytes);
    if (s.readFailed)
        out += "read error: the summary ends at the last record read\n";
    if (s.closing) {
        const CaptureClosing& c = *s.closing;
        out += Format("closed cleanly at %.3f s: packets %s, cut short %s, lost in the card's FIFO %s\n",
                      double(c.endUs) / 1e6, Count(c.packets).c_str(), Count(c.cutShort).c_str(),
                      Count(c.fifoLost).c_str());
        if (c.packets != s.packets)
            out += Format("warning: the closing record counts %s packets, the file holds %llu\n",
                          Count(c.packets).c_str(), (unsigned long long)s.packets);
        if (s.trailingBytes)
            out += Format("warning: %llu bytes after the closing record ignored\n",
                          (unsigned long long)s.trailingBytes);
    } else if (h.minor >= 1) {
        out += "no closing record: the capture was cut off (killed, power cut or full disk)\n";
    }
    return out;
}

std::vector<InfoRecord> DeliveredRecords(const Capture& capture,
                                         const std::vector<std::pair<uint32_t, int>>& registered)
{
    LibraryRun library(registered);
    std::vector<InfoRecord> delivered;
    auto take = [&](const InfoRecord& r) { delivered.push_back(r); };
    for (size_t at = 0; at < capture.records.size(); at += kDrainBatch)
        library.Drain(capture.records.data() + at, std::min(kDrainBatch, capture.records.size() - at), take);
    return delivered;
}

void DeliverRecords(CaptureReader& reader, const std::vector<std::pair<uint32_t, int>>& registered,
                    const std::function<void(const InfoRecord&)>& take)
{
    LibraryRun library(registered);
    CaptureRecord batch[kDrainBatch];
    size_t n = 0;
    while (reader.Next(&batch[n])) {
        if (++n == kDrainBatch) {
            library.Drain(batch, n, take);
            n = 0;
        }
    }
    if (n)
        library.Drain(batch, n, take);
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

std::string HexTextHeading() { return "# capture: one packet a line, its offset in seconds after '# +'\n"; }

std::string HexLine(const CaptureRecord& r)
{
    std::string out;
    for (int i = 0; i < kCapturePacketSize; ++i)
        out += Format(i ? " %02X" : "%02X", r.packet[i]);
    out += Format("  # +%llu.%06llu\n", (unsigned long long)(r.offsetUs / 1000000),
                  (unsigned long long)(r.offsetUs % 1000000));
    return out;
}

std::string ToHexText(const Capture& capture)
{
    std::string out = HexTextHeading();
    for (const CaptureRecord& r : capture.records)
        out += HexLine(r);
    return out;
}

bool FromHexText(const std::string& text, double packetsPerSecond, Capture* capture, std::string* error)
{
    capture->records.clear();
    capture->tornBytes = 0;
    if (!(packetsPerSecond > 0)) {
        *error = "the rate must be above 0 packets a second";
        return false;
    }
    std::istringstream in(text);
    std::string line;
    int number = 0;
    uint64_t lastUs = 0;
    const uint64_t stepUs = std::max<uint64_t>(1, uint64_t(1e6 / packetsPerSecond + 0.5));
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
