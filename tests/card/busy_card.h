// A controller as slow as real ones, in front of the virtual card: it takes
// each byte written to DataRegister a few status reads after the write,
// shows neither handshake bit while busy, and loses a byte written while it
// is still busy with the one before. At chosen bytes (counted from 1 over
// every byte written to it) it stalls once before it takes that byte: for
// `stallReads` status reads (by default just past one wait's limit), or
// for ever (kForever: a card that answers the first bytes, then never again).
#ifndef VXL_TESTS_CARD_BUSY_CARD_H
#define VXL_TESTS_CARD_BUSY_CARD_H

#include <cstdint>
#include <set>
#include <vector>

#include "platform/port_handler.h"
#include "sim/virtual_card.h"

class BusyCard : public PortHandler {
public:
    static constexpr int kTakeReads = 3;            // status reads a byte keeps the controller busy
    static constexpr int kStallReads = 30000 + 100; // one stall: just past one wait's limit
    static constexpr int kForever = -1;

    BusyCard(sim::VirtualCard* card, std::set<int> stalls, int stallReads = kStallReads)
        : card_(card), stalls_(std::move(stalls)), stallReads_(stallReads)
    {
    }

    std::vector<uint8_t> written; // every byte written to DataRegister
    std::vector<uint8_t> taken;   // those the controller took, in order

    void Out(uint16_t port, uint8_t value) override
    {
        if (port != Base() + sim::kData) {
            card_->Out(port, value);
            return;
        }
        written.push_back(value);
        if (busy_ != 0)
            return; // lost
        pending_ = value;
        busy_ = stalls_.count(int(written.size())) ? stallReads_ : kTakeReads;
    }

    uint8_t In(uint16_t port) override
    {
        if (port != Base() + sim::kStatus || busy_ == 0)
            return card_->In(port);
        if (busy_ != kForever && --busy_ == 0) {
            taken.push_back(pending_);
            card_->Out(uint16_t(Base() + sim::kData), pending_);
        }
        return 0x00;
    }

private:
    uint16_t Base() const { return card_->Config().base; }

    sim::VirtualCard* card_;
    std::set<int> stalls_;
    int stallReads_;
    int busy_ = 0; // status reads left before the pending byte is taken; kForever: never
    uint8_t pending_ = 0;
};

#endif
