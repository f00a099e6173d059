// Faulty cards for the bounds tests, host and Windows side: a device that
// reads 0x00 everywhere, an empty slot, cards that never accept, never
// reply or answer every handshake just inside the poll limit, a status
// register stuck at 0x00 or 0xFF, random bytes, a flood of packets, a slow
// card (tests/card/busy_card.h) that stalls once for 70,005 status reads at
// the 4th byte written to it, and one that answers the first 5 bytes and
// never again. Each is
// put behind a CountingPort, which counts the port operations and notes any
// that leave the card's two register windows.
#ifndef VXL_TESTS_SUPPORT_FAULT_CARDS_H
#define VXL_TESTS_SUPPORT_FAULT_CARDS_H

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/port_handler.h"
#include "sim/broadcast/encoder.h"
#include "tests/card/busy_card.h"
#include "sim/virtual_card.h"

namespace faults {

constexpr uint16_t kBase = 736;

// The card's registers at either base: base+0..3 and base+8.
inline bool InCardWindow(uint16_t port)
{
    for (uint16_t base : {uint16_t(0x1E0), uint16_t(0x2E0)})
        if (port >= base && (port - base < 4 || port - base == 8))
            return true;
    return false;
}

class CountingPort : public PortHandler {
public:
    explicit CountingPort(PortHandler* device) : device_(device) {}

    long operations = 0;
    long writes = 0;
    std::vector<uint16_t> outside; // ports outside the windows, first ones only

    void Out(uint16_t port, uint8_t value) override
    {
        Note(port);
        ++writes;
        device_->Out(port, value);
    }
    uint8_t In(uint16_t port) override
    {
        Note(port);
        return device_->In(port);
    }
    void Clear()
    {
        operations = 0;
        writes = 0;
        outside.clear();
    }

private:
    void Note(uint16_t port)
    {
        ++operations;
        if (!InCardWindow(port) && outside.size() < 16)
            outside.push_back(port);
    }
    PortHandler* device_;
};

// Every port reads the same byte; writes go nowhere.
class ConstantBus : public PortHandler {
public:
    explicit ConstantBus(uint8_t value) : value_(value) {}
    void Out(uint16_t, uint8_t) override {}
    uint8_t In(uint16_t) override { return value_; }

private:
    uint8_t value_;
};

class RandomBytes : public PortHandler {
public:
    explicit RandomBytes(uint32_t seed) : rng_(seed) {}
    void Out(uint16_t, uint8_t) override {}
    uint8_t In(uint16_t) override { return uint8_t(rng_() >> 24); }

private:
    std::mt19937 rng_;
};

// A working card whose StatusRegister reads one fixed value.
class StuckStatus : public PortHandler {
public:
    StuckStatus(sim::VirtualCard* card, uint8_t status) : card_(card), status_(status) {}
    void Out(uint16_t port, uint8_t value) override { card_->Out(port, value); }
    uint8_t In(uint16_t port) override
    {
        return port == kBase + sim::kStatus ? status_ : card_->In(port);
    }

private:
    sim::VirtualCard* card_;
    uint8_t status_;
};

// Distinct class-4 records (delivered without registration), numbered from 0.
inline sim::Packet Bulletin(int n)
{
    sim::RecordSpec s;
    s.infoClass = 4;
    s.number = uint32_t(0x1000 + (n & 0xFFF));
    s.explicitLength = 4;
    s.payload = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    return sim::EncodeRecord(s);
}

enum class Kind { Dead, Empty, NeverAccepts, NeverReplies, Late, StatusLow, StatusHigh, Random, Flood, StallsOnce, Dies };

// The slow cards' stall: at the 4th byte, past two waits; the dying card's
// last byte taken.
constexpr int kStallAt = 4;
constexpr int kStallReads = 70005;
constexpr int kDiesAfter = 5;

struct FaultCase {
    const char* name;
    Kind kind;
    bool answers; // answers the status query: ReceiveInfo may go past 70,000
};

inline const std::vector<FaultCase>& Cases()
{
    static const std::vector<FaultCase> cases = {
        {"DeadDevice", Kind::Dead, false},          {"EmptySlot", Kind::Empty, true},
        {"NeverAccepts", Kind::NeverAccepts, false}, {"NeverReplies", Kind::NeverReplies, false},
        {"Answers29999", Kind::Late, true},         {"StatusStuck00", Kind::StatusLow, false},
        {"StatusStuckFF", Kind::StatusHigh, true},  {"RandomBytes", Kind::Random, true},
        {"Flood10000", Kind::Flood, true},          {"StallsOnce70005", Kind::StallsOnce, true},
        {"AnswersFiveThenDies", Kind::Dies, true},
    };
    return cases;
}

// One faulty card behind its counter; built afresh for every call measured.
class FaultRig {
public:
    explicit FaultRig(Kind kind)
    {
        sim::CardConfig config;
        config.base = kBase;
        config.version = 0x21;
        config.features = 2;
        config.fifoCapacity = 20000;
        int packets = 1100;
        switch (kind) {
        case Kind::Dead:
            constant_ = std::make_unique<ConstantBus>(0x00);
            device_ = constant_.get();
            break;
        case Kind::Empty:
            constant_ = std::make_unique<ConstantBus>(0xFF);
            device_ = constant_.get();
            break;
        case Kind::Random:
            random_ = std::make_unique<RandomBytes>(20261218);
            device_ = random_.get();
            break;
        case Kind::NeverAccepts:
            config.acceptDelay = sim::kNever;
            break;
        case Kind::NeverReplies:
            config.replyDelay = sim::kNever;
            break;
        case Kind::Late:
            // Every wait sees its bit on its 29,999th status read.
            config.acceptDelay = 29998;
            config.replyDelay = 29998;
            break;
        case Kind::StatusLow:
        case Kind::StatusHigh:
            break;
        case Kind::Flood:
            packets = 10000;
            break;
        case Kind::StallsOnce:
        case Kind::Dies:
            break;
        }
        if (!device_) {
            card_ = std::make_unique<sim::VirtualCard>(config);
            card_->SetLogging(false);
            for (int i = 0; i < packets; ++i)
                card_->QueuePacket(Bulletin(i));
            device_ = card_.get();
            if (kind == Kind::StatusLow || kind == Kind::StatusHigh) {
                stuck_ = std::make_unique<StuckStatus>(card_.get(), kind == Kind::StatusLow ? 0x00 : 0xFF);
                device_ = stuck_.get();
            }
            if (kind == Kind::StallsOnce)
                busy_ = std::make_unique<BusyCard>(card_.get(), std::set<int>{kStallAt}, kStallReads);
            if (kind == Kind::Dies)
                busy_ = std::make_unique<BusyCard>(card_.get(), std::set<int>{kDiesAfter + 1}, BusyCard::kForever);
            if (busy_)
                device_ = busy_.get();
        }
        counter_ = std::make_unique<CountingPort>(device_);
    }

    CountingPort& Port() { return *counter_; }
    sim::VirtualCard* Card() { return card_.get(); }

private:
    std::unique_ptr<sim::VirtualCard> card_;
    std::unique_ptr<ConstantBus> constant_;
    std::unique_ptr<RandomBytes> random_;
    std::unique_ptr<StuckStatus> stuck_;
    std::unique_ptr<BusyCard> busy_;
    PortHandler* device_ = nullptr;
    std::unique_ptr<CountingPort> counter_;
};

// The bounds every export keeps.
constexpr long kCallBudget = 2000000;
constexpr long kSilentReceiveBound = 70000;

} // namespace faults

#endif
