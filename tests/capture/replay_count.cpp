// Plays a capture file through the virtual card as fast as a reader drains
// (speed 0) and reads every packet from the card's ports: prints the number
// of packets read and lost, and whether they came in the file's order (the
// packets of scripts/make-capture.py carry their index). For the streaming
// check of scripts/test.d/capture.sh and for measuring whole-day files.
#include <cstdio>
#include <cstring>
#include <string>

#include "sim/virtual_rig.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: replay_count FILE\n");
        return 2;
    }
    sim::RigConfig config = sim::DefaultRigConfig();
    config.card.tunerType = 0;
    config.fitted = sim::TunerKind::ThreeWire;
    std::string error;
    if (!sim::ParseRigConfig(std::string("station = 40, 1, speed=0, capture=") + argv[1], &config, &error)) {
        std::fprintf(stderr, "replay_count: %s\n", error.c_str());
        return 1;
    }
    sim::VirtualRig rig(config);
    // Channel 40 on the three-wire tuner: N 15305, band 8, 19 bits MSB first
    // (enable 0x10, clock 0x04, data 0x08).
    const uint32_t word = 8 * 32768 + 15305;
    rig.Tuner().Write(0x00);
    rig.Tuner().Write(0x10);
    for (int bit = 18; bit >= 0; --bit) {
        const uint8_t data = (word >> bit) & 1 ? 0x08 : 0;
        rig.Tuner().Write(0x10 | data);
        rig.Tuner().Write(0x14 | data);
    }
    rig.Tuner().Write(0x00);
    uint64_t read = 0, outOfOrder = 0;
    sim::VirtualCard& card = rig.Card();
    while (!rig.Stations()[0].ReplayDone() || card.PendingPackets()) {
        const uint64_t before = read;
        card.Advance(1000);
        while (card.PendingPackets()) {
            card.Out(card.Config().base, 2);
            uint8_t p[41];
            for (uint8_t& b : p) {
                card.In(uint16_t(card.Config().base + 2));
                b = card.In(card.Config().base);
            }
            uint32_t index;
            std::memcpy(&index, p + 1, 4);
            outOfOrder += index != uint32_t(read);
            ++read;
        }
        if (read == before && !card.PendingPackets() && rig.Stations()[0].Broadcast() == 0) {
            std::fprintf(stderr, "replay_count: the station does not play (not tuned?)\n");
            return 1;
        }
    }
    std::printf("read %llu lost %llu out_of_order %llu\n", (unsigned long long)read,
                (unsigned long long)card.LostPackets(), (unsigned long long)outOfOrder);
    return 0;
}
