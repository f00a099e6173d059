// A packet stream through each shipped DLL under Wine: the card behind the
// port trap holds encoded packets (damaged ones among them), the test
// registers items, calls ReceiveInfo and fetches the records with
// DataAcquisition, and checks them against deliveries worked out by hand
// from the selection rules.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "include/vxlrcv.h"
#include "sim/wine/port_trap.h"
#include "sim/broadcast/encoder.h"
#include "sim/virtual_card.h"

namespace {

using RegisterFn = int32_t(__stdcall*)(int32_t, int32_t);
using ReceiveFn = int32_t(__stdcall*)();
using FetchFn = int32_t(__stdcall*)(int32_t, InfoRecord*);
using ResultFn = void(__stdcall*)(int32_t*, int32_t*);

template <typename Fn>
Fn Find(HMODULE module, const char* name)
{
    // Through void(*)(): the one function pointer type every other converts from without a warning.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

int failed = 0;
int passed = 0;

void Expect(bool ok, const char* dll, const std::string& what)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED %s: %s\n", dll, what.c_str());
    }
}

// The DLL takes its base port from settings that InitRcv or TestPcVersion
// fill; its four registers reach the card.
class AnyBase : public PortHandler {
public:
    explicit AnyBase(sim::VirtualCard& card) : card_(card) {}
    void Out(uint16_t port, uint8_t value) override { card_.Out(Map(port), value); }
    uint8_t In(uint16_t port) override { return card_.In(Map(port)); }

private:
    uint16_t Map(uint16_t port) const { return uint16_t(card_.Config().base + (port & 3)); }
    sim::VirtualCard& card_;
};

sim::RecordSpec Spec(uint32_t number, uint8_t infoClass, const char* text)
{
    sim::RecordSpec s;
    s.number = number;
    s.infoClass = infoClass;
    s.payload.assign(text, text + std::strlen(text));
    s.explicitLength = uint8_t(s.payload.size());
    return s;
}

sim::Packet Damaged(sim::Packet p, int offset, uint8_t mask)
{
    p[size_t(offset)] ^= mask;
    return p;
}

struct Delivery {
    uint32_t number;
    int infoClass;
    const char* payload;
};

void QueueStream(sim::VirtualCard& card)
{
    sim::RecordSpec segmented = Spec(2, 1, "segmented");
    segmented.segmented = true;
    sim::RecordSpec five = Spec(0x12345, 5, "five");
    five.segmented = true;
    sim::RecordSpec invalid = Spec(0x1237, 4, "invalid flag");
    invalid.invalidFlag = true;
    sim::RecordSpec twiceA = Spec(0x1236, 4, "twice");
    twiceA.aux = 1;
    sim::RecordSpec twiceB = twiceA;
    twiceB.aux = 2;
    const sim::Packet voted = sim::EncodeRecord(Spec(0x1232, 4, "voted"));

    card.QueuePacket(sim::EncodeRecord(Spec(2, 1, "item one")));       // registered item: delivered
    card.QueuePacket(sim::EncodeRecord(Spec(35, 2, "sub-item")));      // stored, not delivered
    card.QueuePacket(sim::EncodeRecord(Spec(0x1235, 4, "class four"))); // delivered
    card.QueuePacket(sim::EncodeRecord(segmented));                   // registered but segmented
    card.QueuePacket(sim::EncodeRecord(five));                        // class 5, unregistered: delivered
    card.QueuePacket(sim::EncodeRecord(Spec(0x800, 3, "listed")));    // not in FilterTable: not stored
    card.QueuePacket(Damaged(sim::EncodeRecord(Spec(0x1231, 4, "healed header")), 1, 0x10)); // one header bit
    // Three copies, each with two payload bits gone: only the vote at the
    // third restores the record.
    card.QueuePacket(Damaged(voted, 8, 0x03));
    card.QueuePacket(Damaged(voted, 9, 0x03));
    card.QueuePacket(Damaged(voted, 10, 0x03));
    card.QueuePacket(sim::EncodeRecord(twiceA)); // the same record twice, aux apart
    card.QueuePacket(sim::EncodeRecord(twiceA)); // and an identical copy, dropped at the drain
    card.QueuePacket(sim::EncodeRecord(twiceB));
    card.QueuePacket(sim::EncodeRecord(invalid)); // rejected
}

const Delivery kExpected[] = {
    {2, 1, "item one"},          {0x1235, 4, "class four"}, {0x12345, 5, "five"},
    {0x1231, 4, "healed header"}, {0x1232, 4, "voted"},      {0x1236, 4, "twice"},
};

void CheckDll(const char* dll, sim::VirtualCard& card)
{
    card.Reset();
    HMODULE module = LoadLibraryA(dll);
    Expect(module != nullptr, dll, "loads");
    if (!module)
        return;
    auto registerInfo = Find<RegisterFn>(module, "RegisterInfo");
    auto receiveInfo = Find<ReceiveFn>(module, "ReceiveInfo");
    auto fetch = Find<FetchFn>(module, "DataAcquisition");
    auto testResult = Find<ResultFn>(module, "TestResult");
    Expect(registerInfo && receiveInfo && fetch && testResult, dll, "exports found");
    if (!(registerInfo && receiveInfo && fetch && testResult))
        return;

    // The library uses no port before it has a base: InitRcv (no file, so
    // 736) or the setup build's TestPcVersion gives it the card's.
    if (auto initRcv = Find<int32_t(__stdcall*)(void*, UINT)>(module, "InitRcv")) {
        initRcv(nullptr, 2258);
    } else {
        CardSettings s = {};
        s.port = 736;
        Find<int32_t(__stdcall*)(CardSettings*)>(module, "TestPcVersion")(&s);
    }
    card.Reset();

    Expect(registerInfo(2, 1) == 1, dll, "RegisterInfo(2, 1)");
    Expect(registerInfo(0x123, 3) == 1, dll, "RegisterInfo(0x123, 3)");
    QueueStream(card);
    const unsigned long before = TrappedAccesses();
    const int32_t count = receiveInfo();
    Expect(count == int32_t(std::size(kExpected)), dll, "record count " + std::to_string(count));
    Expect(card.PendingPackets() == 0, dll, "card drained");
    Expect(card.ClosingCommands() == 1, dll, "drain closed with command 0");
    for (int32_t i = 0; i < count && i < int32_t(std::size(kExpected)); ++i) {
        InfoRecord r;
        std::memset(&r, 0xCC, sizeof r);
        Expect(fetch(i, &r) == 1, dll, "DataAcquisition " + std::to_string(i));
        const Delivery& e = kExpected[i];
        const size_t length = std::strlen(e.payload);
        const bool same = r.Number == e.number && r.Class == e.infoClass && r.PayloadLength == length &&
                          std::memcmp(r.Payload, e.payload, length) == 0 && r.Payload[length] == 0 &&
                          r.ExplicitLength == int32_t(length) && r.Segment == -1;
        Expect(same, dll, std::string("record ") + std::to_string(i) + " is " + e.payload);
    }
    InfoRecord untouched;
    std::memset(&untouched, 0xCC, sizeof untouched);
    Expect(fetch(count, &untouched) == 0 && untouched.Flags == 0xCC, dll, "no record past the count");
    Expect(fetch(-1, &untouched) == 0 && untouched.Flags == 0xCC, dll, "no record at -1");
    int32_t packets = -1, decoded = -1;
    testResult(&packets, &decoded);
    Expect(packets == 13, dll, "packets examined " + std::to_string(packets));
    Expect(decoded == 10, dll, "packets decoded " + std::to_string(decoded));
    Expect(receiveInfo() == 0, dll, "an empty card gives nothing");
    Expect(fetch(0, &untouched) == 0, dll, "nothing to fetch after it");
    std::printf("%s: %lu port accesses\n", dll, TrappedAccesses() - before);
}

} // namespace

int main()
{
    sim::VirtualCard card;
    card.SetLogging(false);
    AnyBase port(card);
    if (!InstallPortTrap(&port)) {
        std::printf("cannot install the port trap\n");
        return 2;
    }
    CheckDll("VxlRcv.dll", card);
    CheckDll("Tavcon6.dll", card);
    SetTrapDevice(nullptr);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
