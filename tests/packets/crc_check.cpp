// The check value as the packet path computes it at run time (PacketCrc),
// against the broadcast encoder's, a long division done bit by bit: on
// the 32-bit build compiled as the shipped code is, where the steps are in
// assembly (preset shipped, test
// packets.crc_check). The host suite's coding tests check the
// same function as the host build has it.
//
// Every length up to 72 from every start in an eight-byte step, on bytes of
// a generator of its own, all ones and all zeros: each entry of the short
// first step, one to nine steps of eight, and the fold of the register into
// a step's first two bytes with every bit pattern the bytes give it.
#include <cstdint>
#include <cstdio>

#include "receiver/packets/packets.h"
#include "sim/broadcast/encoder.h"

int main()
{
    uint8_t buffers[3][88];
    uint32_t x = 0x2545F491u;
    for (int i = 0; i < 88; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        buffers[0][i] = uint8_t(x >> 24);
        buffers[1][i] = 0xFF;
        buffers[2][i] = 0x00;
    }
    int failures = 0;
    int checked = 0;
    for (const auto& buffer : buffers)
        for (int start = 0; start < 8; ++start)
            for (int length = 0; length <= 72; ++length) {
                const uint16_t got = PacketCrc(buffer + start, length);
                const uint16_t want = sim::Crc16(buffer + start, size_t(length));
                ++checked;
                if (got != want && ++failures <= 10)
                    std::printf("check value: start %d length %d: %04x, encoder %04x\n", start, length, got,
                                want);
            }
    // "abc": the value worked by hand for the tables.
    const uint8_t abc[3] = {'a', 'b', 'c'};
    ++checked;
    if (PacketCrc(abc, 3) != 0xE98F) {
        std::printf("check value of \"abc\": %04x, want e98f\n", PacketCrc(abc, 3));
        ++failures;
    }
    std::printf("check value: %d spans, %d wrong\n", checked, failures);
    return failures == 0 ? 0 : 1;
}
