// vxlcap-info: what a capture file holds, and conversions to and from the
// hex packet text that a virtual-card station plays (packets=PATH).
//
//   vxlcap-info FILE                       summary
//   vxlcap-info --records [--register N,C]... FILE
//                                          the records the library delivers, one JSON object a line
//                                          (registered: the items given, else those scripts/demo.sh selects)
//   vxlcap-info --to-hex FILE [OUT]        hex text (standard output without OUT)
//   vxlcap-info --from-hex TEXT OUT [--rate R] [--channel C] [--magazine M]
//                                          a capture from hex text; offsets from its "# +S" comments,
//                                          otherwise R packets a second (default 300, above 0)
//
// A file is read as a stream: its header first (nothing more of a file that
// is not a capture), then its records a buffer at a time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture/capture_summary.h"

namespace {

enum ExitCode { kOk = 0, kBadFile = 1, kUsage = 2, kCannotWrite = 3 };

int Usage()
{
    std::fputs("usage: vxlcap-info FILE\n"
               "       vxlcap-info --records [--register N,C]... FILE\n"
               "       vxlcap-info --to-hex FILE [OUT]\n"
               "       vxlcap-info --from-hex TEXT OUT [--rate R] [--channel C] [--magazine M]\n",
               stderr);
    return kUsage;
}

bool Open(const std::string& path, capture::CaptureReader* reader)
{
    std::string error;
    if (!reader->OpenFile(path, &error)) {
        std::fprintf(stderr, "vxlcap-info: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// A read error part-way: what was read is out, and the error is told.
bool ReadOk(const std::string& path, const capture::CaptureReader& reader)
{
    if (!reader.ReadFailed())
        return true;
    std::fprintf(stderr, "vxlcap-info: %s: read error after %llu records\n", path.c_str(),
                 (unsigned long long)reader.Packets());
    return false;
}

bool WriteText(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    if (!out) {
        std::fprintf(stderr, "vxlcap-info: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool Number(const char* text, double* value)
{
    char* end = nullptr;
    *value = std::strtod(text, &end);
    return *text && *end == '\0';
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage();
    const std::string mode = args[0];

    if (mode == "--records") {
        std::vector<std::pair<uint32_t, int>> registered;
        bool given = false;
        std::string file;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--register" && i + 1 < args.size()) {
                uint32_t n;
                int c;
                if (!capture::ParseItemName(args[++i], &n, &c)) {
                    std::fprintf(stderr, "vxlcap-info: bad item %s (number in hex, class: 12,2)\n", args[i].c_str());
                    return kUsage;
                }
                registered.push_back({n, c});
                given = true;
            } else if (file.empty() && args[i][0] != '-') {
                file = args[i];
            } else {
                return Usage();
            }
        }
        if (file.empty())
            return Usage();
        capture::CaptureReader reader;
        if (!Open(file, &reader))
            return kBadFile;
        capture::DeliverRecords(reader, given ? registered : capture::DemoSelection(),
                                [](const InfoRecord& r) { std::printf("%s\n", capture::RecordJson(r).c_str()); });
        return ReadOk(file, reader) ? kOk : kBadFile;
    }

    if (mode == "--to-hex") {
        if (args.size() < 2 || args.size() > 3)
            return Usage();
        capture::CaptureReader reader;
        if (!Open(args[1], &reader))
            return kBadFile;
        std::FILE* out = args.size() == 3 ? std::fopen(args[2].c_str(), "wb") : stdout;
        if (!out) {
            std::fprintf(stderr, "vxlcap-info: cannot write %s\n", args[2].c_str());
            return kCannotWrite;
        }
        std::string text = capture::HexTextHeading();
        CaptureRecord r;
        bool written = true;
        for (bool more = true; more;) {
            more = reader.Next(&r);
            if (more)
                text += capture::HexLine(r);
            if (text.size() > 60000 || !more) {
                written = std::fwrite(text.data(), 1, text.size(), out) == text.size() && written;
                text.clear();
            }
        }
        written = (out == stdout ? std::fflush(out) == 0 : std::fclose(out) == 0) && written;
        if (!written) {
            std::fprintf(stderr, "vxlcap-info: cannot write %s\n", args.size() == 3 ? args[2].c_str() : "the output");
            return kCannotWrite;
        }
        return ReadOk(args[1], reader) ? kOk : kBadFile;
    }

    if (mode == "--from-hex") {
        if (args.size() < 3)
            return Usage();
        double rate = 300, channel = 40, magazine = 1;
        for (size_t i = 3; i < args.size(); i += 2) {
            double* target = args[i] == "--rate" ? &rate : args[i] == "--channel" ? &channel
                           : args[i] == "--magazine"                           ? &magazine
                                                                                : nullptr;
            if (!target || i + 1 >= args.size() || !Number(args[i + 1].c_str(), target))
                return Usage();
        }
        if (!(rate > 0)) {
            std::fprintf(stderr, "vxlcap-info: --rate %g: the rate must be above 0 packets a second\n", rate);
            return kUsage;
        }
        std::ifstream in(args[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "vxlcap-info: cannot read %s\n", args[1].c_str());
            return kBadFile;
        }
        std::ostringstream s;
        s << in.rdbuf();
        capture::Capture c;
        std::string error;
        if (!capture::FromHexText(s.str(), rate, &c, &error)) {
            std::fprintf(stderr, "vxlcap-info: %s: %s\n", args[1].c_str(), error.c_str());
            return kBadFile;
        }
        CaptureClosing closing;
        closing.packets = c.records.size();
        closing.endUs = c.records.empty() ? 0 : c.records.back().offsetUs;
        c.closing = closing;
        std::snprintf(c.header.program, sizeof c.header.program, "vxlcap-info --from-hex");
        c.header.port = 736;
        c.header.irq = 10;
        c.header.channel = int32_t(channel);
        c.header.magazine = int32_t(magazine);
        return WriteText(args[2], capture::EncodeCapture(c)) ? kOk : kCannotWrite;
    }

    if (mode[0] == '-' || args.size() != 1)
        return Usage();
    capture::CaptureReader reader;
    if (!Open(mode, &reader))
        return kBadFile;
    std::printf("%s: %s", mode.c_str(), capture::FormatSummary(capture::Summarize(reader)).c_str());
    return ReadOk(mode, reader) ? kOk : kBadFile;
}
