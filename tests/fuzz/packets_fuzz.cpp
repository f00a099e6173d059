// libFuzzer target: the card side and the packet path of the application
// build. A scripted card whose every handshake and reply byte can be
// immediate, late, just inside the poll limit, at the limit, refused or
// dropped; packet streams (floods long enough to fill StagingBuffer and
// RecordTable), status bytes, registrations, detection, tuning, interrupt
// switching and delivery, with the library's invariants and the port bounds
// checked after every step.
//
// The input is a sequence of operations; each starts with one byte.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "include/vxlrcv.h"
#include "platform/host/driver_host.h"
#include "platform/host/port_io_host.h"
#include "receiver/card/detect.h"
#include "receiver/config/config_state.h"
#include "receiver/delivery/delivery.h"
#include "receiver/dll/library_state.h"
#include "receiver/packets/packets.h"
#include "receiver/port/card_port.h"
#include "receiver/registry/registry.h"
#include "sim/broadcast/encoder.h"

// The card model is not what is fuzzed: left out of the coverage feedback,
// it keeps the many status reads of a wait cheap.
#define CARD_MODEL __attribute__((no_sanitize("coverage")))

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

constexpr int kNever = INT_MAX;
constexpr int kExpensiveWaits = 2; // per input: each costs up to 30000 status reads

// The card at 736. Every wait the library makes takes its behaviour from the
// handshake script, one byte per accept and per reply byte:
//   0..3 at once, 4 after (byte >> 3) reads, 5 never, 6 on the wait's
//   29,999th read, 7 dropped (a command byte is taken but ignored; a reply
//   byte is lost and the next one, if any, takes its place).
class FuzzCard : public PortHandler {
public:
    static constexpr uint16_t kBase = 736;

    uint8_t kind = 202;
    bool upper = false;             // a card of kind 4: the upper window shows 4
    int version = 0x21, features = 2, tunerType = 1; // -1: the query gets no reply
    uint8_t endStatus = 0x01;
    std::deque<uint8_t> script;
    std::deque<uint8_t> statuses;
    std::deque<sim::Packet> packets;
    bool allLate = false; // every wait from now on just inside the limit
    long operations = 0;
    bool strayPort = false;
    int expensive = 0;

    CARD_MODEL void Reset()
    {
        *this = FuzzCard{};
    }

    CARD_MODEL void Out(uint16_t port, uint8_t value) override
    {
        Note(port);
        if (port == kBase)
            Write(value);
    }

    CARD_MODEL uint8_t In(uint16_t port) override
    {
        Note(port);
        if (port == kBase + 2)
            return Status();
        if (port == kBase)
            return Data();
        if (port == kBase + 8)
            return upper ? 4 : 0xFF;
        return 0xFF;
    }

private:
    CARD_MODEL void Note(uint16_t port)
    {
        ++operations;
        const bool inWindow = (port >= 0x1E0 && port <= 0x1E3) || port == 0x1E8 || (port >= 0x2E0 && port <= 0x2E3) ||
                              port == 0x2E8;
        if (!inWindow)
            strayPort = true;
    }

    CARD_MODEL int Delay(bool* dropped)
    {
        *dropped = false;
        if (allLate)
            return 29998;
        if (script.empty())
            return 0;
        const uint8_t b = script.front();
        script.pop_front();
        switch (b & 7) {
        case 4:
            return b >> 3;
        case 5:
        case 6:
            if (expensive >= kExpensiveWaits)
                return 0;
            ++expensive;
            return (b & 7) == 5 ? kNever : 29998;
        case 7:
            *dropped = true;
            return 0;
        default:
            return 0;
        }
    }

    CARD_MODEL void Write(uint8_t value)
    {
        bool dropped;
        acceptCountdown_ = Delay(&dropped);
        reply_.clear();
        replyArmed_ = false;
        if (dropped)
            return;
        if (parameters_ > 0) {
            --parameters_;
            return;
        }
        switch (value) {
        case 1: {
            uint8_t s = packets.empty() ? endStatus : 0x00;
            if (!statuses.empty()) {
                s = statuses.front();
                statuses.pop_front();
            }
            reply_.push_back(s);
            break;
        }
        case 2: {
            sim::Packet p{};
            if (!packets.empty()) {
                p = packets.front();
                packets.pop_front();
            }
            reply_.assign(p.begin(), p.end());
            break;
        }
        case 9:
            parameters_ = 6;
            break;
        case 17:
        case 18:
            parameters_ = 1;
            break;
        case 252:
        case 253:
        case 254: {
            const int answer = value == 252 ? tunerType : value == 253 ? features : version;
            if (answer >= 0)
                reply_.push_back(uint8_t(answer));
            break;
        }
        default:
            break;
        }
    }

    // Arms the reply byte at the head of the queue with its behaviour.
    CARD_MODEL void ArmReply()
    {
        while (!replyArmed_ && !reply_.empty()) {
            bool dropped;
            replyCountdown_ = Delay(&dropped);
            if (dropped) {
                reply_.pop_front();
                continue;
            }
            replyArmed_ = true;
        }
    }

    CARD_MODEL uint8_t Status()
    {
        uint8_t s = 0;
        if (acceptCountdown_ == 0)
            s |= 0x80;
        else if (acceptCountdown_ != kNever)
            --acceptCountdown_;
        ArmReply();
        if (replyArmed_) {
            if (replyCountdown_ == 0)
                s |= 0x20;
            else if (replyCountdown_ != kNever)
                --replyCountdown_;
        }
        return s;
    }

    CARD_MODEL uint8_t Data()
    {
        if (reply_.empty())
            return kind; // no reply pending: the controller shows its kind code
        const uint8_t b = reply_.front();
        reply_.pop_front();
        replyArmed_ = false;
        return b;
    }

    int acceptCountdown_ = 0;
    int replyCountdown_ = 0;
    bool replyArmed_ = false;
    int parameters_ = 0;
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

void CheckInvariants()
{
    Check(PacketRoom.StagingLength >= 0 && PacketRoom.StagingLength <= 8200 && PacketRoom.StagingLength % 41 == 0);
    Check(RegistryRoom.ItemCount >= 0 && RegistryRoom.ItemCount <= 16);
    Check(RegistryRoom.FilterCount >= 0 && RegistryRoom.FilterCount <= 256);
    Check(PacketRoom.RecordCount >= 0 && PacketRoom.RecordCount <= 99);
    Check(DeliveryRoom.DeliveredCount >= 0 && DeliveryRoom.DeliveredCount <= PacketRoom.RecordCount);
    Check(PacketRoom.DecodedCount >= 0 && PacketRoom.DecodedCount <= PacketRoom.PacketCount);
    Check(PortRoom.PortCallDepth == 0);
}

// Once per input: quadratic in FilterCount.
void CheckFilterHasNoDuplicates()
{
    for (int i = 0; i < RegistryRoom.FilterCount; ++i)
        for (int j = i + 1; j < RegistryRoom.FilterCount; ++j)
            Check(RegistryRoom.FilterTable[i].number != RegistryRoom.FilterTable[j].number ||
                  RegistryRoom.FilterTable[i].infoClass != RegistryRoom.FilterTable[j].infoClass);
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

// `count` distinct records of one class, numbered from `first`: enough of
// them fill StagingBuffer and RecordTable in one go.
void Flood(FuzzCard& card, uint8_t infoClass, uint32_t first, int count)
{
    for (int i = 0; i < count; ++i) {
        sim::RecordSpec s;
        s.infoClass = infoClass;
        s.number = first + uint32_t(i);
        s.explicitLength = 2;
        s.payload = {uint8_t(i >> 8), uint8_t(i)};
        card.packets.push_back(sim::EncodeRecord(s));
    }
}

FuzzCard card;
int32_t delivered = 0;
bool lateUsed = false;

// One export call: returns, keeps the per-call budget, leaves the windows alone.
template <typename F> void Export(F call)
{
    const long before = card.operations;
    call();
    Check(card.operations - before <= kCallPortBudget);
    Check(!card.strayPort);
}

void Receive()
{
    Export([] { delivered = ReceiveInfo(); });
    Check(delivered >= 0 && delivered <= 99);
    for (int32_t i = 0; i < delivered; ++i) {
        InfoRecord r;
        Check(DataAcquisition(i, &r) == 1);
        Check(r.Class <= 7 && r.PayloadLength <= 36 && (r.Flags & 1) == 0);
    }
}

constexpr uint16_t kPorts[] = {736, 480, 0, 0x60, 0x2E1, 0x1E8, 0x300, 0xCF9};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResetLibraryState();
    host::ResetDriver();
    card.Reset();
    SetPortHandler(&card);
    ConfigRoom.Settings.port = FuzzCard::kBase;
    ConfigRoom.Settings.irq = 10;
    ConfigRoom.TvChannel = 40;
    delivered = 0;
    lateUsed = false;
    Input in{data, size};
    CardRoom.InterruptOperation = in.Byte() & 1;
    while (in.size) {
        switch (in.Byte() % 22) {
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
            card.packets.push_back(p);
            break;
        }
        case 3: {
            const sim::Packet p = Plausible(in);
            for (int k = in.Byte() % 4; k >= 0; --k)
                card.packets.push_back(p);
            break;
        }
        case 4: {
            const uint8_t b = in.Byte();
            const uint8_t infoClass = uint8_t(b & 7);
            const uint32_t first = uint32_t(in.Word()) & ((1u << (4 * infoClass)) - 1);
            Flood(card, infoClass, first, 1 + in.Byte() + (b & 8 ? 150 : 0));
            break;
        }
        case 5:
            card.statuses.push_back(in.Byte());
            break;
        case 6:
            Receive();
            break;
        case 7: {
            const int32_t index = int32_t(int8_t(in.Byte()));
            InfoRecord r;
            std::memset(&r, 0x5A, sizeof r);
            const int32_t got = DataAcquisition(index, &r);
            Check(got == (index >= 0 && index < delivered ? 1 : 0));
            if (!got)
                Check(r.Flags == 0x5A && r.Payload[35] == 0x5A);
            Check(DataAcquisition(index, nullptr) == 0);
            break;
        }
        case 8:
            for (int k = 1 + in.Byte() % 4; k > 0; --k)
                card.script.push_back(in.Byte());
            break;
        case 9: {
            int32_t found = -1;
            Export([&] { found = TestPcVersion(); });
            Check(found == 0 || found == 1);
            Check(found == 1 || ConfigRoom.Settings.reserved == 0);
            break;
        }
        case 10:
            Export([] { RetrieveCard(); });
            break;
        case 11: {
            const int32_t on = in.Byte() & 1;
            Export([&] { CtrlIntr(on); });
            break;
        }
        case 12:
            ConfigRoom.Settings.irq = in.Byte() % 17;
            Export([] { RegisterWindow(reinterpret_cast<void*>(0x1234), 2258); });
            break;
        case 13:
            ConfigRoom.TvChannel = int8_t(in.Byte());
            Export([] { Tuner(); });
            break;
        case 14: {
            const uint8_t b = in.Byte();
            ConfigRoom.Settings.port = kPorts[b % 8];
            ConfigRoom.Settings.magazine = b >> 3;
            break;
        }
        case 15: {
            const uint8_t b = in.Byte();
            static constexpr uint8_t kKinds[] = {202, 74, 4, 0xFF, 0, 75};
            card.kind = kKinds[b % 6];
            card.upper = card.kind == 4;
            card.version = (b & 0x10) ? -1 : in.Byte();
            card.features = (b & 0x20) ? -1 : in.Byte();
            card.tunerType = (b & 0x40) ? -1 : in.Byte() % 3;
            break;
        }
        case 16: {
            const uint8_t b = in.Byte();
            int32_t packets = -1, decoded = -1;
            TestResult((b & 1) ? &packets : nullptr, (b & 2) ? &decoded : nullptr);
            Check(!(b & 1) || packets == PacketRoom.PacketCount);
            Check(!(b & 2) || decoded == PacketRoom.DecodedCount);
            break;
        }
        case 17:
            CardRoom.InterruptOperation = in.Byte() & 1;
            break;
        case 18:
            host::Driver().installed = in.Byte() & 1;
            OnLibraryEntry(DLL_PROCESS_ATTACH);
            break;
        case 19:
            card.endStatus = in.Byte();
            break;
        case 20:
            // Once per input: a flood then costs the call its whole budget.
            if (!lateUsed) {
                lateUsed = true;
                card.allLate = true;
                Flood(card, 4, 0x1000, 3);
                Receive();
                card.allLate = false;
            }
            break;
        case 21: {
            // As after a faulting port instruction: no port is touched any more.
            PortRoom.PortsFaulted = 1;
            const long before = card.operations;
            Export([] { TestPcVersion(); });
            Export([] { Tuner(); });
            Export([] { CtrlIntr(1); });
            Export([] { RetrieveCard(); });
            Receive();
            Check(card.operations == before && ConfigRoom.Settings.reserved == 0 && delivered <= 99);
            PortRoom.PortsFaulted = in.Byte() & 1;
            break;
        }
        }
        CheckInvariants();
    }
    // Whatever is left on the card is drained at the end.
    Receive();
    CheckInvariants();
    CheckFilterHasNoDuplicates();
    SetPortHandler(nullptr);
    return 0;
}
