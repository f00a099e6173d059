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
//   vxlcap-info --help
//
// Items are written as vxlrcv6.ini writes them, the number in hexadecimal
// (decimal 33, class 2 is 21,2), in what the tool takes and prints.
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

constexpr const char* kUsageText =
    "usage: vxlcap-info FILE\n"
    "       vxlcap-info --records [--register N,C]... FILE\n"
    "       vxlcap-info --to-hex FILE [OUT]\n"
    "       vxlcap-info --from-hex TEXT OUT [--rate R] [--channel C] [--magazine M]\n"
    "       vxlcap-info --help\n";

int Usage()
{
    std::fputs(kUsageText, stderr);
    return kUsage;
}

int Help()
{
    std::fputs(kUsageText, stdout);
    std::fputs("\n"
               "FILE                 summary: header, packets, the items the library decodes, gaps, time stamps\n"
               "--records            the records the library delivers, one JSON object a line\n"
               "--register N,C       an item to register for --records (repeatable; default: those scripts/demo.sh\n"
               "                     selects); N in hexadecimal, as vxlrcv6.ini writes it: decimal 33, class 2 is 21,2\n"
               "--to-hex, --from-hex the hex text of a station's packets=PATH, and back\n"
               "\n"
               "Items, here and in the summary, are number,class with the number in hexadecimal.\n",
               stdout);
    return kOk;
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

// --records: the items given (or the demo's) registered, the records the
// library delivers as JSON lines. An item the capture never carries is
// warned of first, with the item probably meant.
int Records(const std::vector<std::string>& args)
{
    std::vector<std::pair<uint32_t, int>> registered;
    std::vector<std::string> typed;
    std::string file;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--register" && i + 1 < args.size()) {
            uint32_t n;
            int c;
            if (!capture::ParseItemName(args[++i], &n, &c)) {
                std::fprintf(stderr, "vxlcap-info: bad item %s (number in hexadecimal, comma, class: 12,2)\n",
                             args[i].c_str());
                return kUsage;
            }
            registered.push_back({n, c});
            typed.push_back(args[i]);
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
    if (!typed.empty()) {
        const capture::Summary carried = capture::Summarize(reader);
        if (!ReadOk(file, reader) || !reader.Rewind())
            return kBadFile;
        for (const std::string& item : typed) {
            const std::string warning = capture::MissingItemWarning(item, carried.items);
            if (!warning.empty())
                std::fprintf(stderr, "vxlcap-info: warning: %s\n", warning.c_str());
        }
    }
    capture::DeliverRecords(reader, registered.empty() ? capture::DemoSelection() : registered,
                            [](const InfoRecord& r) { std::printf("%s\n", capture::RecordJson(r).c_str()); });
    return ReadOk(file, reader) ? kOk : kBadFile;
}

// --to-hex: one packet a line, written a block at a time.
int ToHex(const std::vector<std::string>& args)
{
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

// --from-hex: a capture of the text's packets, closed cleanly.
int FromHex(const std::vector<std::string>& args)
{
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

int Summary(const std::string& file)
{
    capture::CaptureReader reader;
    if (!Open(file, &reader))
        return kBadFile;
    std::printf("%s: %s", file.c_str(), capture::FormatSummary(capture::Summarize(reader)).c_str());
    return ReadOk(file, reader) ? kOk : kBadFile;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage();
    const std::string& mode = args[0];
    if (mode == "--help" || mode == "-h")
        return args.size() == 1 ? Help() : Usage();
    if (mode == "--records")
        return Records(args);
    if (mode == "--to-hex")
        return ToHex(args);
    if (mode == "--from-hex")
        return FromHex(args);
    if (mode[0] == '-' || args.size() != 1)
        return Usage();
    return Summary(mode);
}
