// The keyed check's cost: OpenDatagram on full keyed datagrams (35 packets,
// 1,471 bytes), as a terminal checks each one. Run under callgrind by
// scripts/bench-hmac.sh, which turns the count into i486 clocks.
//
//   hmac_bench [--datagrams N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "receiver/net/datagram.h"

int main(int argc, char** argv)
{
    int n = 1000;
    if (argc == 3 && std::strcmp(argv[1], "--datagrams") == 0)
        n = std::atoi(argv[2]);
    uint8_t secret[32];
    for (int i = 0; i < 32; ++i)
        secret[i] = uint8_t(i * 7 + 1);
    HmacKey key;
    HmacSetKey(&key, secret, sizeof secret);
    std::vector<uint8_t> d(kDatagramMaxBytes);
    for (size_t i = kDatagramHeaderSize; i < d.size(); ++i)
        d[i] = uint8_t(i * 13);
    DatagramHeader h;
    h.packets = kDatagramMaxPackets;
    h.sequence = 1;
    const int size = SealDatagram(d.data(), h, &key);
    int good = 0;
    for (int i = 0; i < n; ++i) {
        DatagramHeader got;
        good += OpenDatagram(d.data(), size, &key, &got) == kDatagramGood;
    }
    std::printf("opened %d datagrams of %d bytes, %d good\n", n, size, good);
    return good == n ? 0 : 1;
}
