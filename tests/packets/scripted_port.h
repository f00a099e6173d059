// A card reduced to the drain: answers command 1 with the next scripted
// status byte (then `after`), command 2 with the next scripted packet (then
// zeros), shows both handshake bits at once, and counts closing commands and
// packet reads.
#ifndef VXL_TESTS_PACKETS_SCRIPTED_PORT_H
#define VXL_TESTS_PACKETS_SCRIPTED_PORT_H

#include <deque>

#include "platform/port_handler.h"
#include "sim/virtual_card.h"

class ScriptedPort : public PortHandler {
public:
    std::deque<uint8_t> statuses;
    uint8_t after = 0x01;
    std::deque<sim::Packet> packets;
    int closings = 0;
    int reads = 0;

    void Out(uint16_t port, uint8_t value) override
    {
        if (port != 736)
            return;
        if (value == 0) {
            ++closings;
            reply_.clear();
        } else if (value == 1) {
            reply_.assign(1, statuses.empty() ? after : statuses.front());
            if (!statuses.empty())
                statuses.pop_front();
        } else if (value == 2) {
            ++reads;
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
        if (port == 738)
            return 0xA0;
        if (port != 736 || reply_.empty())
            return 0;
        const uint8_t b = reply_.front();
        reply_.pop_front();
        return b;
    }

private:
    std::deque<uint8_t> reply_;
};

#endif
