// station-capture: the virtual station's default broadcast written as a
// capture file, as VxlCap writes one (docs/capture-format.md), on the host
// without Wine or a card: every packet the station sends (three copies of
// each record, with the station's bit errors), stamped with its arrival in
// real microseconds from the first packet, as a receiver listening from the
// station's first packet records them. At pace K one stamp second holds K
// broadcast seconds, so a whole trading day takes minutes of stamps and
// seconds to write.
//
//   station-capture [--start HH:MM:SS] [--pace K] [--date YYYYMMDD] [--seed S]
//                   [--rate R] [--ber B] [--noise-seed N] [--quiet] --seconds N FILE
//
// --seed is the market seed (market_seed= of a station); --noise-seed the
// bit errors' (seed= of a station). At the end it tells on standard error
// what it wrote and how fresh the changed stocks were.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "format/capture_format.h"
#include "include/vxlrcv.h"
#include "sim/carousel/default_broadcast.h"
#include "sim/station.h"

namespace {

enum ExitCode { kOk = 0, kUsage = 2, kFile = 5 };

int Usage(const char* why)
{
    if (why)
        std::fprintf(stderr, "station-capture: %s\n", why);
    std::fputs("usage: station-capture [--start HH:MM:SS] [--pace K] [--date YYYYMMDD] [--seed S]\n"
               "                       [--rate R] [--ber B] [--noise-seed N] [--quiet] --seconds N FILE\n",
               stderr);
    return kUsage;
}

// Days from 1970-01-01 to a YYYYMMDD date (proleptic Gregorian).
int64_t DaysFromEpoch(uint32_t date)
{
    int64_t y = date / 10000, m = date / 100 % 100;
    const int64_t d = date % 100;
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

int main(int argc, char** argv)
{
    sim::MarketOptions market;
    market.startS = 10 * 3600 + 5 * 60;
    double seconds = -1, rate = sim::kDefaultPacketsPerSecond, ber = sim::kDefaultBitErrorRate;
    uint32_t noiseSeed = 1;
    bool quiet = false;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc)
                return false;
            *out = argv[++i];
            return true;
        };
        std::string v, why;
        if (a == "--quiet") {
            quiet = true;
        } else if (a == "--start" || a == "--date" || a == "--pace" || a == "--seed") {
            if (!value(&v))
                return Usage(("missing value after " + a).c_str());
            const std::string key = a == "--seed" ? "market_seed" : a.substr(2);
            sim::ParseMarketOption(key, v, &market, &why);
            if (!why.empty())
                return Usage((a + " " + v + ": " + why).c_str());
        } else if (a == "--seconds" || a == "--rate" || a == "--ber" || a == "--noise-seed") {
            if (!value(&v))
                return Usage(("missing value after " + a).c_str());
            char* end = nullptr;
            const double x = std::strtod(v.c_str(), &end);
            if (v.empty() || end != v.c_str() + v.size() || !std::isfinite(x))
                return Usage((a + " " + v + ": not a number").c_str());
            if (a == "--seconds") {
                if (x <= 0 || x > 7 * 86400)
                    return Usage("--seconds is above 0 and at most a week");
                seconds = x;
            } else if (a == "--rate") {
                if (x <= 0 || x > 15625)
                    return Usage("--rate is above 0 and at most 15625 (one packet a TV line)");
                rate = x;
            } else if (a == "--ber") {
                if (x < 0 || x > 1)
                    return Usage("--ber is 0 to 1");
                ber = x;
            } else {
                if (x < 0 || x > 4294967295.0 || x != std::floor(x))
                    return Usage("--noise-seed is a whole number from 0 to 4294967295");
                noiseSeed = uint32_t(x);
            }
        } else if (!a.empty() && a[0] == '-') {
            return Usage(("unknown option " + a).c_str());
        } else if (file.empty()) {
            file = a;
        } else {
            return Usage("one FILE only");
        }
    }
    if (seconds < 0)
        return Usage("--seconds N is needed");
    if (file.empty())
        return Usage("FILE is needed");

    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "station-capture: cannot write %s\n", file.c_str());
        return kFile;
    }
    // The header as VxlCap writes it for the demo's card (port 0x2E0, line
    // 10, channel 40, magazine 1, version 0x21 with interrupts), the start
    // being the broadcast's start in China's time.
    CaptureHeader h;
    h.port = 736;
    h.irq = 10;
    h.magazine = sim::kDefaultMagazine;
    h.region = 0;
    h.channel = sim::kDefaultChannel;
    h.cardKind = 0x21;
    h.flags = kCaptureInterruptOperation;
    h.startUs = uint64_t((DaysFromEpoch(market.date) * 86400 + market.startS - 8 * 3600)) * 1000000u;
    h.timeZoneMinutes = 480;
    h.clock = kClockPerformanceCounter;
    h.resolutionNs = 1000;
    std::snprintf(h.program, sizeof h.program, "station-capture %s", VXLRCV_VERSION_STRING);
    std::snprintf(h.system, sizeof h.system, "virtual station (host)");
    std::snprintf(h.station, sizeof h.station, "default broadcast, pace %g, market seed %u", market.pace,
                  market.marketSeed);
    uint8_t header[kCaptureHeaderSize];
    EncodeCaptureHeader(h, header);
    bool ok = std::fwrite(header, sizeof header, 1, out) == 1;

    // The station's packets and its bit errors, as the virtual station makes
    // them (sim::Station: one generator seeded with the noise seed, each bit
    // of each packet in turn).
    sim::DefaultBroadcast line(market, rate, 1, 0.0, sim::kDefaultRepeats);
    std::mt19937 noise(noiseSeed);
    std::bernoulli_distribution flip(ber);
    const uint64_t packets = uint64_t(std::floor(seconds * rate));
    uint64_t flipped = 0, lastUs = 0;
    std::vector<uint8_t> buffer;
    buffer.reserve(4096 * kCaptureRecordSize);
    for (uint64_t k = 0; k < packets && ok; ++k) {
        CaptureRecord r;
        r.offsetUs = uint64_t(double(k) * 1e6 / rate);
        lastUs = r.offsetUs;
        sim::Packet p = line.Next();
        if (ber > 0)
            for (auto& byte : p)
                for (int bit = 0; bit < 8; ++bit)
                    if (flip(noise)) {
                        byte ^= uint8_t(1 << bit);
                        ++flipped;
                    }
        std::copy(p.begin(), p.end(), r.packet);
        uint8_t bytes[kCaptureRecordSize];
        EncodeCaptureRecord(r, bytes);
        buffer.insert(buffer.end(), bytes, bytes + sizeof bytes);
        if (buffer.size() >= 4096 * kCaptureRecordSize) {
            ok = std::fwrite(buffer.data(), buffer.size(), 1, out) == 1;
            buffer.clear();
        }
    }
    CaptureClosing closing;
    closing.packets = packets;
    closing.cutShort = 0;
    closing.fifoLost = 0;
    closing.endUs = uint64_t(seconds * 1e6);
    uint8_t bytes[kCaptureRecordSize];
    EncodeCaptureClosing(closing, bytes);
    buffer.insert(buffer.end(), bytes, bytes + sizeof bytes);
    if (ok && !buffer.empty())
        ok = std::fwrite(buffer.data(), buffer.size(), 1, out) == 1;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "station-capture: writing %s failed\n", file.c_str());
        return kFile;
    }
    (void)lastUs;
    if (!quiet) {
        const sim::Freshness& f = line.Fresh();
        std::fprintf(stderr,
                     "station-capture: %s: %" PRIu64 " packets (%" PRIu64 " records, %" PRIu64
                     " bits flipped) in %.0f s at %g packets/s, pace %g: broadcast %02d:%02d:%02d to %02d:%02d:%02d "
                     "of %u\n",
                     file.c_str(), packets, line.RecordsSent(), flipped, seconds, rate, market.pace,
                     market.startS / 3600, market.startS / 60 % 60, market.startS % 60, line.Day().Second() / 3600 % 24,
                     line.Day().Second() / 60 % 60, line.Day().Second() % 60, line.Day().Date());
        std::fprintf(stderr,
                     "station-capture: changed stocks sent %" PRIu64 ", their age mean %.2f s, worst %.2f s (real "
                     "seconds; from the third round %" PRIu64 ", mean %.2f s, worst %.2f s); rounds %" PRIu64
                     ", mean %.1f s, longest %.1f s\n",
                     f.sent, f.MeanAgeS(), f.worstAgeS, f.laterSent, f.LaterMeanAgeS(), f.laterWorstAgeS, f.rounds,
                     f.MeanRoundS(), f.roundWorstS);
    }
    return kOk;
}
