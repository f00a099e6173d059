// Writes the broadcast of the setup program's end-to-end tests: Shanghai
// (2, 1) and Shenzhen (3, 1) quotation records, alternating, each with its
// own payload, as hex packets one a line (the station's packets file).
//   make_quote_packets > tests/win/setup/quotes.packets
#include <cstdio>
#include <string>

#include "sim/broadcast/encoder.h"

int main()
{
    std::printf("# Shanghai (2, 1) and Shenzhen (3, 1) quotation records, alternating.\n");
    std::printf("# Written by tests/setup/make_quote_packets.cpp.\n");
    for (int i = 0; i < 64; ++i) {
        sim::RecordSpec spec;
        spec.infoClass = 1;
        spec.number = i % 2 == 0 ? 2 : 3;
        char text[40];
        std::snprintf(text, sizeof text, "%06d %s %7.2f", 600000 + i, i % 2 ? "SZ" : "SH", 10.0 + i * 0.25);
        spec.payload.assign(text, text + std::string(text).size());
        sim::Packet packet = sim::EncodeRecord(spec);
        for (size_t b = 0; b < packet.size(); ++b)
            std::printf("%02X%s", packet[b], b + 1 < packet.size() ? " " : "\n");
    }
    return 0;
}
