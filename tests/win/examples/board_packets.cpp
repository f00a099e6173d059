// Writes the packets of a station that sends the quote board damaged
// records among good ones, as a packets file for the virtual card
// (41 bytes a line in hexadecimal):
//
//   good:  two Shanghai rows, one Shenzhen row, a Shanghai index, a clock
//   bad:   a row with a letter in its code, a row whose last price is above
//          the day's high, a row of 20 bytes, a minute at 12:00 (the midday
//          break), a minute whose clock and segment disagree, a clock with a
//          month 13
//
// With "edges", the records of the terminal's edge cases instead, in the
// order they must come (the test plays them once, as a capture), each good
// one twice where the terminal waits for a second agreeing record:
//
//   600001  previous close 1.000, last 215.999: +21499.90 %
//   600002  previous close 0.001, last 300.000: beyond the percentage's range
//   600003  halted all day (last, high, low 0)
//   (4, 2)  7.0835, 7.0900, then (5, 2) a text, then (4, 2) 7.0835 again
//   (0x1001, 4) a notice of 40 parts, 1,200 bytes (30 a part)
//   a clock, an invalid clock (month 13), a valid clock again
//   (3, 1)  a Shanghai code under Shenzhen A; (6, 2) a text with a control byte
//   600009  a code seen once only (never confirmed)
//   (34, 2) a minute before any index (held), then the index, then minutes
//
// With "notices", notices in parts (Notices() below).
//
//   win_board_packets FILE [edges|notices]
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "sim/broadcast/encoder.h"

namespace {

void Put32(std::vector<uint8_t>& p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p.push_back(uint8_t(v >> (8 * i)));
}

// A quotation row: code, name (8 GBK bytes), previous close, last, high, low.
std::vector<uint8_t> Row(const char* code, const char* name, uint32_t close, uint32_t last, uint32_t high,
                         uint32_t low)
{
    std::vector<uint8_t> p(code, code + 6);
    p.insert(p.end(), name, name + 8);
    Put32(p, close);
    Put32(p, last);
    Put32(p, high);
    Put32(p, low);
    return p;
}

sim::RecordSpec Fields(uint32_t number, uint8_t infoClass, std::optional<uint8_t> segment, std::vector<uint8_t> payload)
{
    sim::RecordSpec s;
    s.number = number;
    s.infoClass = infoClass;
    if (infoClass == 1 && number < 16)
        s.aux = 0;
    s.segment = segment;
    s.explicitLength = uint8_t(payload.size());
    s.payload = std::move(payload);
    return s;
}

std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

std::vector<uint8_t> Minute(const char* hhmm, uint32_t value)
{
    std::vector<uint8_t> p = Text(hhmm);
    Put32(p, value);
    Put32(p, 100);
    return p;
}

std::vector<uint8_t> Index(uint32_t value, uint32_t close)
{
    std::vector<uint8_t> index;
    Put32(index, value);
    Put32(index, close);
    Put32(index, 1);
    Put32(index, 2);
    return index;
}

std::vector<sim::RecordSpec> Edges()
{
    const char* rise = "\xB4\xF3\xD5\xC7\xB9\xC9\xB7\xDD"; // 大涨股份
    const char* halted = "\xCD\xA3\xC5\xC6\xB9\xC9\xB7\xDD"; // 停牌股份
    std::vector<sim::RecordSpec> r;
    // The library passes a packet that repeats the one before it only once:
    // a record's second copy comes after others, as the carousel's next
    // round brings it.
    auto rounds = [&r](std::initializer_list<sim::RecordSpec> round) {
        for (int k = 0; k < 2; ++k)
            r.insert(r.end(), round.begin(), round.end());
    };
    r.push_back(Fields(0x10001, 5, std::nullopt, Text("20261218 093000")));
    rounds({Fields(2, 1, 0, Row("600001", rise, 1000, 215999, 215999, 1000)),
            Fields(2, 1, 1, Row("600002", rise, 1, 300000, 300000, 1)),
            Fields(2, 1, 2, Row("600003", halted, 5000, 0, 0, 0))});
    // 美元中间价 7.0835 人民币, then 7.0900; 今日天气 in (5, 2); 7.0835 again.
    const sim::RecordSpec usd = Fields(4, 2, 0, Text("\xC3\xC0\xD4\xAA\xD6\xD0\xBC\xE4\xBC\xDB 7.0835 \xC8\xCB\xC3\xF1\xB1\xD2"));
    const sim::RecordSpec usd2 = Fields(4, 2, 0, Text("\xC3\xC0\xD4\xAA\xD6\xD0\xBC\xE4\xBC\xDB 7.0900 \xC8\xCB\xC3\xF1\xB1\xD2"));
    const sim::RecordSpec weather = Fields(5, 2, 0, Text("\xBD\xF1\xC8\xD5\xCC\xEC\xC6\xF8"));
    const sim::RecordSpec other = Fields(7, 2, 0, Text("\xB1\xBE\xCF\xB5\xCD\xB3")); // 本系统
    rounds({usd, other});
    rounds({usd2, other});
    rounds({weather, other});
    rounds({usd, other});
    // A notice of 40 parts of 30 bytes: 公告 repeated, part k's first
    // character 一 .. (the parts differ).
    for (int round = 0; round < 2; ++round)
        for (int part = 0; part < 40; ++part) {
            std::vector<uint8_t> p;
            for (int c = 0; c < 15; ++c) {
                p.push_back(c == 0 ? uint8_t(0xB0 + part % 40) : 0xB9);
                p.push_back(c == 0 ? 0xA1 : 0xAB);
            }
            sim::RecordSpec s = Fields(0x1001, 4, uint8_t(part), p);
            s.segmented = part < 39;
            r.push_back(s);
        }
    r.push_back(Fields(0x10001, 5, std::nullopt, Text("20261318 093012")));
    r.push_back(Fields(0x10001, 5, std::nullopt, Text("20261218 093015")));
    rounds({Fields(3, 1, 3, Row("600004", rise, 1000, 1000, 1000, 1000)), Fields(6, 2, 0, Text("AB\x07" "CD"))});
    r.push_back(Fields(2, 1, 4, Row("600009", rise, 1000, 1000, 1000, 1000)));
    r.push_back(Fields(34, 2, 0, Minute("0930", 321000)));
    r.push_back(Fields(33, 2, std::nullopt, Index(321456, 320000)));
    r.push_back(Fields(34, 2, 1, Minute("0931", 321100)));
    r.push_back(Fields(34, 2, 2, Minute("0932", 200000))); // beyond a fifth of the previous close
    return r;
}

// Notices in parts, the whole sequence twice (a notice shows on the
// terminal once it came whole twice): a notice of one part, "ONE"; a
// notice whose part 2 is lost, "P0" "P1" "P3" (never joined); sixteen
// notices of two parts, items (0x3001, 4) to (0x3010, 4), "Nk-A" "Nk-B";
// then two whose parts come interleaved, (0x3011, 4) and (0x3012, 4).
std::vector<sim::RecordSpec> Notices()
{
    std::vector<sim::RecordSpec> r;
    auto part = [&r](uint32_t number, uint8_t infoClass, uint8_t segment, bool more, const char* text) {
        sim::RecordSpec s = Fields(number, infoClass, segment, Text(text));
        s.segmented = more;
        r.push_back(s);
    };
    for (int round = 0; round < 2; ++round) {
        part(0x1001, 4, 0, false, "ONE");
        part(0x10002, 5, 0, true, "P0");
        part(0x10002, 5, 1, true, "P1");
        part(0x10002, 5, 3, false, "P3");
        char a[8], b[8];
        for (int k = 1; k <= 16; ++k) {
            std::snprintf(a, sizeof a, "N%d-A", k);
            std::snprintf(b, sizeof b, "N%d-B", k);
            part(0x3000 + k, 4, 0, true, a);
            part(0x3000 + k, 4, 1, false, b);
        }
        part(0x3011, 4, 0, true, "N17-A");
        part(0x3012, 4, 0, true, "N18-A");
        part(0x3011, 4, 1, false, "N17-B");
        part(0x3012, 4, 1, false, "N18-B");
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 3 && (std::strcmp(argv[2], "edges") == 0 || std::strcmp(argv[2], "notices") == 0))) {
        std::fprintf(stderr, "usage: win_board_packets FILE [edges|notices]\n");
        return 2;
    }
    // 翠汀药业 and 申江银行 in GBK.
    const char* tianmu = "\xB4\xE4\xCD\xA1\xD2\xA9\xD2\xB5";
    const char* shenjiang = "\xC9\xEA\xBD\xAD\xD2\xF8\xD0\xD0";
    std::vector<uint8_t> index;
    Put32(index, 321456);
    Put32(index, 320000);
    Put32(index, 1);
    Put32(index, 2);
    const std::vector<sim::RecordSpec> fixture = {
        // Good.
        Fields(2, 1, 11, Row("600217", tianmu, 23400, 23361, 23617, 23199)),
        Fields(2, 1, 0, Row("600101", shenjiang, 10350, 10300, 10400, 10250)),
        Fields(3, 1, 0, Row("000102", tianmu, 11200, 11300, 11300, 11100)),
        Fields(33, 2, std::nullopt, index),
        Fields(34, 2, 0, Minute("0930", 321000)),
        Fields(0x10001, 5, std::nullopt, Text("20261218 093012")),
        // Bad.
        Fields(2, 1, 1, Row("60O117", shenjiang, 6820, 6800, 6850, 6790)),
        Fields(2, 1, 2, Row("600129", shenjiang, 4370, 4500, 4400, 4300)),
        Fields(3, 1, 1, std::vector<uint8_t>(20, '1')),
        Fields(34, 2, 150, Minute("1200", 321000)),
        Fields(34, 2, 5, Minute("0931", 321000)),
        Fields(0x10001, 5, std::nullopt, Text("20261318 093012")),
    };
    const std::vector<sim::RecordSpec> records =
        argc == 2 ? fixture : std::strcmp(argv[2], "edges") == 0 ? Edges() : Notices();
    FILE* f = std::fopen(argv[1], "w");
    if (!f)
        return 1;
    std::fprintf(f, "# The quote board's good and damaged records (win_board_packets).\n");
    for (const sim::RecordSpec& r : records) {
        const sim::Packet p = sim::EncodeRecord(r);
        for (size_t i = 0; i < p.size(); ++i)
            std::fprintf(f, "%02X%c", p[i], i + 1 < p.size() ? ' ' : '\n');
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
