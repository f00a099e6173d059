// libFuzzer target: arbitrary packet streams, status bytes and registration
// calls through ReceiveInfo and DataAcquisition, with the library's
// invariants checked after every step.
//
// The input is a sequence of operations; each starts with one byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/host/port_io_host.h"
#include "receiver/frame/state.h"
#include "sim/broadcast/encoder.h"

namespace {

// Serves the drain from the fuzz input: command 1 takes the next scripted
// status byte (with none left: 0 while packets wait, then 0x01), command 2
// the next packet (zeros when there is none). Both handshake bits always on.
class FuzzPort : public PortHandler {
public:
    std::deque<uint8_t> statuses;
    std::deque<sim::Packet> packets;

    void Out(uint16_t port, uint8_t value) override
    {
        if ((port & 3) != 0)
            return;
        reply_.clear();
        if (value == 1) {
            uint8_t s = packets.empty() ? 0x01 : 0x00;
            if (!statuses.empty()) {
                s = statuses.front();
                statuses.pop_front();
            }
            reply_.push_back(s);
        } else if (value == 2) {
            sim::Packet p{};
            if (!packets.empty()) {
                p = packets.front();
                packets.pop_front();
            }
            reply_.assign(p.begin(), p.end());
        }
    }
    uint8_t In(uint16_t port) override
    {
        if ((port & 3) == 2)
            return 0xA0;
        if ((port & 3) != 0 || reply_.empty())
            return 0xFF;
        const uint8_t b = reply_.front();
        reply_.pop_front();
        return b;
    }

private:
    std::deque<uint8_t> reply_;
};

struct Input {
    const uint8_t* data;
    size_t size;
    uint8_t Byte() { return size ? (--size, *data++) : 0; }
    int32_t Word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | Byte();
        return int32_t(v);
    }
};

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void CheckInvariants()
{
    Check(Lib.StagingLength >= 0 && Lib.StagingLength <= 8200 && Lib.StagingLength % 41 == 0);
    Check(Lib.ItemCount >= 0 && Lib.ItemCount <= 16);
    Check(Lib.FilterCount >= 0 && Lib.FilterCount <= 256);
    Check(Lib.RecordCount >= 0 && Lib.RecordCount <= 99);
    Check(Lib.DeliveredCount >= 0 && Lib.DeliveredCount <= Lib.RecordCount);
    Check(Lib.DecodedCount >= 0 && Lib.DecodedCount <= Lib.PacketCount);
    for (int i = 0; i < Lib.FilterCount; ++i)
        for (int j = i + 1; j < Lib.FilterCount; ++j)
            Check(Lib.FilterTable[i].number != Lib.FilterTable[j].number ||
                  Lib.FilterTable[i].infoClass != Lib.FilterTable[j].infoClass);
}

// A packet that mostly decodes: header nibbles coded, check value right.
sim::Packet Plausible(Input& in)
{
    sim::Packet p{};
    for (auto& b : p)
        b = in.Byte();
    p[0] = sim::kMarker;
    const uint8_t rawFlags = p[1];
    const int digits = p[2] & 7;
    for (int i = 2; i < 3 + digits; ++i)
        p[size_t(i)] = sim::HammingEncode(p[size_t(i)] & 15);
    const uint8_t flags = uint8_t(rawFlags & 0x0E);
    p[1] = sim::HammingEncode(flags);
    const int start = 3 + digits + ((flags & 2) ? 1 : 0);
    const uint16_t crc = sim::Crc16(p.data() + start, size_t(39 - start));
    p[39] = uint8_t(crc);
    p[40] = uint8_t(crc >> 8);
    return p;
}

FuzzPort port;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResetLibraryState();
    port.statuses.clear();
    port.packets.clear();
    SetPortHandler(&port);
    Lib.Settings.port = 736;
    Input in{data, size};
    Lib.InterruptOperation = in.Byte() & 1;
    int32_t delivered = 0;
    while (in.size) {
        switch (in.Byte() % 8) {
        case 0: {
            const int32_t n = in.Word();
            Check(RegisterInfo(n, int32_t(int8_t(in.Byte()))) == 1);
            break;
        }
        case 1: {
            const int32_t n = in.Word();
            Check(CancelInfo(n, in.Word()) == 1);
            break;
        }
        case 2: {
            sim::Packet p;
            for (auto& b : p)
                b = in.Byte();
            port.packets.push_back(p);
            break;
        }
        case 3:
        case 4: {
            const sim::Packet p = Plausible(in);
            for (int k = in.Byte() % 4; k >= 0; --k)
                port.packets.push_back(p);
            break;
        }
        case 5:
            port.statuses.push_back(in.Byte());
            break;
        case 6: {
            delivered = ReceiveInfo();
            Check(delivered >= 0 && delivered <= 99);
            for (int32_t i = 0; i < delivered; ++i) {
                InfoRecord r;
                Check(DataAcquisition(i, &r) == 1);
                Check(r.Class <= 7 && r.PayloadLength <= 36 && (r.Flags & 1) == 0);
            }
            break;
        }
        case 7: {
            const int32_t index = int32_t(int8_t(in.Byte()));
            InfoRecord r;
            std::memset(&r, 0x5A, sizeof r);
            const int32_t got = DataAcquisition(index, &r);
            Check(got == (index >= 0 && index < delivered ? 1 : 0));
            if (!got)
                Check(r.Flags == 0x5A && r.Payload[35] == 0x5A);
            break;
        }
        }
        CheckInvariants();
    }
    // Whatever is left on the card is drained at the end.
    delivered = ReceiveInfo();
    Check(delivered >= 0 && delivered <= 99);
    CheckInvariants();
    SetPortHandler(nullptr);
    return 0;
}
