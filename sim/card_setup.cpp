#include "sim/card_setup.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "format/capture_reader.h"

namespace sim {

namespace {

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Decimal, or hexadecimal after 0x.
bool ParseInt(const std::string& text, long* value)
{
    std::string s = Trim(text);
    if (s.empty())
        return false;
    int base = 10;
    size_t start = 0;
    if (s[0] == '-' || s[0] == '+')
        start = 1;
    if (s.size() > start + 2 && s[start] == '0' && (s[start + 1] == 'x' || s[start + 1] == 'X'))
        base = 16;
    char* end = nullptr;
    *value = std::strtol(s.c_str(), &end, base);
    return end && *end == '\0';
}

bool ParseDouble(const std::string& text, double* value)
{
    std::string s = Trim(text);
    char* end = nullptr;
    *value = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0';
}

// An integer, or "none" for a query the card never answers.
bool ParseReply(const std::string& text, int* value)
{
    if (Lower(Trim(text)) == "none") {
        *value = kNever;
        return true;
    }
    long v;
    if (!ParseInt(text, &v) || v < 0 || v > 255)
        return false;
    *value = int(v);
    return true;
}

bool ParseDelay(const std::string& text, int* value)
{
    if (Lower(Trim(text)) == "never") {
        *value = kNever;
        return true;
    }
    long v;
    if (!ParseInt(text, &v) || v < 0)
        return false;
    *value = int(v);
    return true;
}

bool ParseTunerKind(const std::string& text, TunerKind* kind)
{
    std::string s = Lower(Trim(text));
    if (s == "two-wire")
        *kind = TunerKind::TwoWire;
    else if (s == "three-wire")
        *kind = TunerKind::ThreeWire;
    else
        return false;
    return true;
}

bool ParseBool(const std::string& text, bool* value)
{
    std::string s = Lower(Trim(text));
    if (s == "1" || s == "yes" || s == "on" || s == "true")
        *value = true;
    else if (s == "0" || s == "no" || s == "off" || s == "false")
        *value = false;
    else
        return false;
    return true;
}

std::vector<std::string> Split(const std::string& s, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, separator))
        parts.push_back(Trim(part));
    return parts;
}

// "channel, magazine[, rate=R][, ber=B][, seed=S][, packets=PATH][, capture=PATH[, speed=K][, loop=yes][, max_gap=S]]
//  [, broadcast=NAME][, start=HH:MM:SS][, date=YYYYMMDD][, pace=K][, market_seed=S]"
bool ParseStation(const std::string& text, StationEntry* entry, std::string* why)
{
    std::vector<std::string> parts = Split(text, ',');
    long channel, magazine;
    if (parts.size() < 2 || !ParseInt(parts[0], &channel) || !ParseInt(parts[1], &magazine)) {
        *why = "station needs: channel, magazine";
        return false;
    }
    if (channel < 1 || channel > 105 || PictureCarrierMHz(int(channel)) == 0.0) {
        *why = "no such channel";
        return false;
    }
    if (magazine < 0 || magazine > 7) {
        *why = "magazine is 0..7";
        return false;
    }
    entry->station.channel = int(channel);
    entry->station.magazine = int(magazine);
    bool replayOption = false;
    for (size_t i = 2; i < parts.size(); ++i) {
        size_t eq = parts[i].find('=');
        std::string key = eq == std::string::npos ? parts[i] : Lower(Trim(parts[i].substr(0, eq)));
        std::string value = eq == std::string::npos ? "" : Trim(parts[i].substr(eq + 1));
        long n;
        if (key == "rate" && ParseDouble(value, &entry->station.packetsPerSecond) &&
            entry->station.packetsPerSecond >= 0)
            continue;
        if (key == "ber" && ParseDouble(value, &entry->station.bitErrorRate) && entry->station.bitErrorRate >= 0 &&
            entry->station.bitErrorRate <= 1)
            continue;
        if (key == "seed" && ParseInt(value, &n)) {
            entry->station.seed = uint32_t(n);
            continue;
        }
        if (key == "packets" && !value.empty()) {
            entry->packetsFile = value;
            continue;
        }
        if (key == "capture" && !value.empty()) {
            entry->captureFile = value;
            continue;
        }
        if (key == "speed" && ParseDouble(value, &entry->speed) && entry->speed >= 0) {
            replayOption = true;
            continue;
        }
        if (key == "loop" && ParseBool(value, &entry->loop)) {
            replayOption = true;
            continue;
        }
        if (key == "max_gap" && ParseDouble(value, &entry->maxGapS) && entry->maxGapS > 0) {
            replayOption = true;
            continue;
        }
        if (key == "broadcast" && !value.empty()) {
            entry->broadcast = value;
            continue;
        }
        if (ParseMarketOption(key, value, &entry->market, why)) {
            if (!why->empty()) {
                *why = "bad station option '" + parts[i] + "': " + *why;
                return false;
            }
            continue;
        }
        *why = "bad station option '" + parts[i] + "'";
        return false;
    }
    if (replayOption && entry->captureFile.empty()) {
        *why = "speed, loop and max_gap go with capture=PATH";
        return false;
    }
    if (!entry->captureFile.empty() && !entry->packetsFile.empty()) {
        *why = "a station plays packets=PATH or capture=PATH, not both";
        return false;
    }
    return true;
}

// Under Wine a Unix path is reached through the Z: drive.
std::string NativePath(const std::string& path)
{
#if defined(_WIN32)
    if (!path.empty() && path[0] == '/')
        return "Z:" + path;
#endif
    return path;
}

bool ReadFile(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

// A capture file played as it is read.
class CaptureFeed : public ReplayFeed {
public:
    bool Open(const std::string& path, std::string* error) { return reader_.OpenFile(path, error); }
    bool Next(TimedPacket* packet) override
    {
        CaptureRecord r;
        if (!reader_.Next(&r))
            return false;
        packet->atUs = r.offsetUs;
        std::copy(r.packet, r.packet + kCapturePacketSize, packet->packet.begin());
        return true;
    }
    bool Rewind() override { return reader_.Rewind(); }

private:
    capture::CaptureReader reader_;
};

} // namespace

RigConfig DefaultRigConfig()
{
    RigConfig config;
    config.card.base = 736;
    config.card.kind = 202;
    config.card.version = 0x21;
    config.card.features = 2;
    config.card.tunerType = 1;
    config.card.irq = 10;
    config.stations.push_back(StationEntry{});
    return config;
}

TunerKind FittedTunerFor(int tunerTypeReply)
{
    return tunerTypeReply == 1 ? TunerKind::TwoWire : TunerKind::ThreeWire;
}

bool ParseRigConfig(const std::string& text, RigConfig* config, std::string* error)
{
    bool stationsGiven = false;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        line = Trim(line);
        if (line.empty())
            continue;
        size_t eq = line.find('=');
        auto fail = [&](const std::string& why) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (eq == std::string::npos)
            return fail("expected key = value");
        std::string key = Lower(Trim(line.substr(0, eq)));
        std::string value = Trim(line.substr(eq + 1));
        CardConfig& card = config->card;
        long n;
        if (key == "port") {
            if (!ParseInt(value, &n) || n < 0 || n > 0xFFFF - kWindowSize)
                return fail("bad port");
            card.base = uint16_t(n);
        } else if (key == "present") {
            if (!ParseBool(value, &card.present))
                return fail("present is yes or no");
        } else if (key == "kind") {
            if (!ParseInt(value, &n) || n < 0 || n > 255)
                return fail("bad kind");
            card.kind = uint8_t(n);
        } else if (key == "version") {
            if (!ParseReply(value, &card.version))
                return fail("version is 0..255 or none");
        } else if (key == "features") {
            if (!ParseReply(value, &card.features))
                return fail("features is 0..255 or none");
        } else if (key == "tuner") {
            TunerKind kind;
            if (ParseTunerKind(value, &kind))
                card.tunerType = kind == TunerKind::TwoWire ? 1 : 0;
            else if (!ParseReply(value, &card.tunerType))
                return fail("tuner is two-wire, three-wire, a reply 0..255 or none");
        } else if (key == "fitted") {
            TunerKind kind;
            if (!ParseTunerKind(value, &kind))
                return fail("fitted is two-wire or three-wire");
            config->fitted = kind;
        } else if (key == "irq") {
            if (!ParseInt(value, &n) || n < 0 || n > 15)
                return fail("irq is 0..15");
            card.irq = int(n);
        } else if (key == "accept_delay") {
            if (!ParseDelay(value, &card.acceptDelay))
                return fail("accept_delay is a count or never");
        } else if (key == "reply_delay") {
            if (!ParseDelay(value, &card.replyDelay))
                return fail("reply_delay is a count or never");
        } else if (key == "end_status") {
            if (!ParseInt(value, &n) || n < 0 || n > 255)
                return fail("bad end_status");
            card.endStatus = uint8_t(n);
        } else if (key == "fifo") {
            if (!ParseInt(value, &n) || n < 1)
                return fail("fifo is a packet count of at least 1");
            card.fifoCapacity = size_t(n);
        } else if (key == "station") {
            if (!stationsGiven)
                config->stations.clear();
            stationsGiven = true;
            if (Lower(value) == "none")
                continue;
            StationEntry entry;
            std::string why;
            if (!ParseStation(value, &entry, &why))
                return fail(why);
            config->stations.push_back(entry);
        } else if (key == "log_ports") {
            if (!ParseBool(value, &config->logPorts))
                return fail("log_ports is yes or no");
        } else if (key == "driver_log") {
            config->driverLog = value;
        } else {
            return fail("unknown key '" + key + "'");
        }
    }
    return true;
}

bool LoadRigConfig(const std::string& path, RigConfig* config, std::string* error, bool* badCapture)
{
    if (badCapture)
        *badCapture = false;
    std::string text;
    if (!ReadFile(path, &text)) {
        *error = "cannot read " + path;
        return false;
    }
    if (!ParseRigConfig(text, config, error))
        return false;
    // Packet files named without a directory or drive are next to the
    // configuration; every one must read as packets.
    size_t slash = path.find_last_of("/\\");
    std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    auto place = [&](std::string& f) {
        bool absolute = !f.empty() && (f[0] == '/' || f[0] == '\\' || (f.size() > 1 && f[1] == ':'));
        if (!f.empty() && !absolute)
            f = directory + f;
        f = NativePath(f);
    };
    for (StationEntry& entry : config->stations) {
        place(entry.captureFile);
        if (!entry.captureFile.empty()) {
            // Its header only: the records are read as the replay plays.
            capture::CaptureReader reader;
            if (!reader.OpenFile(entry.captureFile, error)) {
                *error = "capture file " + entry.captureFile + ": " + *error;
                if (badCapture)
                    *badCapture = true;
                return false;
            }
        }
        place(entry.packetsFile);
        if (entry.packetsFile.empty())
            continue;
        std::vector<Packet> packets;
        if (!ReadFile(entry.packetsFile, &text) || !ParsePacketText(text, &packets, error) || packets.empty()) {
            *error = "packets file " + entry.packetsFile + ": " + (error->empty() ? "unreadable or empty" : *error);
            return false;
        }
    }
    return true;
}

bool ParsePacketText(const std::string& text, std::vector<Packet>* packets, std::string* error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::string digits;
        for (char c : line)
            if (std::isxdigit(static_cast<unsigned char>(c)))
                digits += c;
            else if (!std::isspace(static_cast<unsigned char>(c))) {
                *error = "line " + std::to_string(number) + ": not hex";
                return false;
            }
        if (digits.empty())
            continue;
        Packet p{};
        if (digits.size() != 2 * p.size()) {
            *error = "line " + std::to_string(number) + ": a packet is 41 bytes";
            return false;
        }
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = uint8_t(std::strtoul(digits.substr(2 * i, 2).c_str(), nullptr, 16));
        packets->push_back(p);
    }
    return true;
}

VirtualRig::VirtualRig(const RigConfig& config, const BroadcastFactory& broadcast)
    : config_(config), card_(config.card),
      tuner_(config.fitted ? *config.fitted : FittedTunerFor(config.card.tunerType))
{
    card_.SetLogging(config.logPorts);
    for (const StationEntry& entry : config.stations) {
        PacketSource source;
        if (!entry.packetsFile.empty()) {
            std::string text, error;
            std::vector<Packet> packets;
            if (ReadFile(entry.packetsFile, &text) && ParsePacketText(text, &packets, &error))
                source = CyclingSource(std::move(packets));
        } else if (broadcast) {
            source = broadcast(entry);
        }
        if (!source)
            source = PlaceholderSource();
        stations_.emplace_back(entry.station, std::move(source));
        if (!entry.captureFile.empty()) {
            // A capture that no longer opens plays nothing: never the broadcast instead.
            Replay replay;
            replay.speed = entry.speed;
            replay.loop = entry.loop;
            replay.maxGapS = entry.maxGapS;
            auto feed = std::make_shared<CaptureFeed>();
            std::string error;
            if (feed->Open(entry.captureFile, &error))
                replay.feed = feed;
            stations_.back().SetReplay(std::move(replay));
        }
    }
    card_.SetTunerListener([this](uint8_t lines) { tuner_.Write(lines); });
    card_.AddClockListener([this](uint64_t now) {
        for (Station& station : stations_)
            station.Run(now, card_, tuner_);
    });
}

void VirtualRig::Reset()
{
    card_.Reset();
    tuner_.Reset();
    for (Station& station : stations_)
        station.Reset();
}

} // namespace sim
