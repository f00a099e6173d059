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
//   win_board_packets FILE
#include <cstdio>
#include <cstring>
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: win_board_packets FILE\n");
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
    const sim::RecordSpec records[] = {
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
