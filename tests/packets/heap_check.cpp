// The library allocates nothing: 100,000 packets through ReceiveInfo with
// every operator new counted while the library runs. The virtual card's own
// allocations (its reply queue) are left out by pausing the count around
// each port access.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "platform/host/port_io_host.h"
#include "receiver/config/config_state.h"
#include "receiver/dll/library_state.h"
#include "sim/broadcast/encoder.h"
#include "sim/broadcast/transmitter.h"
#include "sim/virtual_card.h"

namespace {
bool counting = false;
long allocations = 0;

void* Allocate(size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return counting ? (++allocations, std::malloc(size ? size : 1)) : std::malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

// Passes accesses to the card with the count paused.
class Uncounted : public PortHandler {
public:
    explicit Uncounted(sim::VirtualCard& card) : card_(card) {}
    void Out(uint16_t port, uint8_t value) override
    {
        const bool was = counting;
        counting = false;
        card_.Out(port, value);
        counting = was;
    }
    uint8_t In(uint16_t port) override
    {
        const bool was = counting;
        counting = false;
        const uint8_t v = card_.In(port);
        counting = was;
        return v;
    }

private:
    sim::VirtualCard& card_;
};

TEST(Heap, ReceiveInfoAllocatesNothingOverAHundredThousandPackets)
{
    ResetLibraryState();
    sim::VirtualCard card;
    card.SetLogging(false);
    card.Config().fifoCapacity = 1000;
    Uncounted port(card);
    SetPortHandler(&port);
    ConfigRoom.Settings.port = card.Config().base;
    for (int n = 0; n < 16; ++n)
        RegisterInfo(0x100 + n, 3);

    sim::TransmitterOptions options;
    options.repeats = 3;
    options.bitErrorRate = 1e-3;
    sim::Transmitter tx(options);
    std::vector<sim::Packet> batch;
    int packets = 0, calls = 0;
    long delivered = 0;
    uint32_t serial = 0;
    while (packets < 100000) {
        batch.clear();
        for (int i = 0; i < 50; ++i) {
            sim::RecordSpec s;
            s.infoClass = uint8_t(i % 2 ? 4 : 3);
            s.number = i % 2 ? serial : 0x100u + serial % 16;
            s.explicitLength = 8;
            s.payload.assign(8, uint8_t(serial++));
            tx.TransmitInto(sim::EncodeRecord(s), batch);
        }
        for (const sim::Packet& p : batch)
            card.QueuePacket(p);
        packets += int(batch.size());
        counting = true;
        delivered += ReceiveInfo();
        InfoRecord r;
        for (int i = 0; DataAcquisition(i, &r); ++i) {
        }
        counting = false;
        ++calls;
    }
    SetPortHandler(nullptr);
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(delivered, 0);
    int32_t examined = 0, decoded = 0;
    TestResult(&examined, &decoded);
    EXPECT_GT(examined, packets / 3); // identical copies stop at the drain
    EXPECT_EQ(card.PacketsRead(), size_t(packets));
}

// The count itself works: an allocation made while counting is seen.
TEST(Heap, TheCountSeesAnAllocation)
{
    allocations = 0;
    counting = true;
    std::vector<int>* v = new std::vector<int>(3);
    counting = false;
    delete v;
    EXPECT_EQ(allocations, 2);
}

} // namespace
