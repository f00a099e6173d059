// The virtual card's handshake against a plain model of the controller's
// data and status registers, kept here: random accesses, delays, packets,
// left-over replies and configuration changes between accesses; every read
// must give the model's byte.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <utility>

#include "sim/virtual_card.h"

namespace {

// DataRegister (offset 0) and StatusRegister (offset 2) as the controller
// behaves: a write takes a command, or a parameter of the last one; a
// reply's bytes wait in order, a new command discards what is left; each
// handshake bit shows after its delay in status reads.
struct Model {
    explicit Model(sim::CardConfig& c) : config(c) {}
    sim::CardConfig& config;
    int accept = 0;
    int reply = 0;
    int parametersLeft = 0;
    std::deque<uint8_t> replies;
    std::deque<sim::Packet> fifo;
    size_t lost = 0;

    void Reply(uint8_t b)
    {
        if (replies.empty())
            reply = config.replyDelay;
        replies.push_back(b);
    }
    void Write(uint8_t b)
    {
        accept = config.acceptDelay;
        if (parametersLeft > 0) {
            --parametersLeft;
            return;
        }
        replies.clear();
        if (b == 1) {
            Reply(fifo.empty() ? config.endStatus : 0);
        } else if (b == 2) {
            sim::Packet p{};
            if (!fifo.empty()) {
                p = fifo.front();
                fifo.pop_front();
            }
            for (uint8_t x : p)
                Reply(x);
        } else if (b == 9) {
            parametersLeft = 6;
        } else if (b == 17 || b == 18) {
            parametersLeft = 1;
        } else if (b >= 252 && b <= 254) {
            const int answer = b == 252 ? config.tunerType : b == 253 ? config.features : config.version;
            if (answer != sim::kNever)
                Reply(uint8_t(answer));
        }
    }
    uint8_t Status()
    {
        uint8_t s = 0;
        if (accept == 0)
            s |= 0x80;
        else if (accept > 0)
            --accept;
        if (!replies.empty()) {
            if (reply == 0)
                s |= 0x20;
            else if (reply > 0)
                --reply;
        }
        return s;
    }
    uint8_t Data()
    {
        if (replies.empty())
            return config.kind == 4 ? 0 : config.kind;
        const uint8_t b = replies.front();
        replies.pop_front();
        if (!replies.empty())
            reply = config.replyDelay;
        return b;
    }
    void Queue(const sim::Packet& p)
    {
        if (fifo.size() >= config.fifoCapacity)
            ++lost;
        else
            fifo.push_back(p);
    }
};

struct CardRun {
    uint32_t seed;
    int acceptDelay;
    int replyDelay;
    size_t fifo;
};

void PrintTo(const CardRun& r, std::ostream* os)
{
    *os << "seed " << r.seed << ", delays " << r.acceptDelay << "/" << r.replyDelay << ", fifo " << r.fifo;
}

// steady: the base is read through a const reference, so that only the
// configuration changes go through Config() and the card's fast paths run
// between them; the port log is also switched on and off now and then.
void RunAgainstModel(const CardRun& run, bool steady)
{
    sim::CardConfig config;
    config.acceptDelay = run.acceptDelay;
    config.replyDelay = run.replyDelay;
    config.fifoCapacity = run.fifo;
    config.version = 0x21;
    sim::VirtualCard card(config);
    bool logging = false;
    card.SetLogging(logging);
    sim::CardConfig modelConfig = config;
    Model model(modelConfig);
    std::mt19937 rng(run.seed);
    const uint8_t commands[] = {0, 1, 2, 2, 2, 9, 17, 18, 252, 253, 254, 77};
    const int delays[] = {0, 0, 1, 2, sim::kNever};
    auto both = [&](auto change) { change(card.Config()); change(modelConfig); };

    for (int step = 0; step < 4000; ++step) {
        const uint16_t base = steady ? std::as_const(card).Config().base : card.Config().base;
        const unsigned what = rng() % 100;
        if (what < 30) {
            ASSERT_EQ(card.In(base + 2), modelConfig.present ? model.Status() : 0xFF) << "step " << step;
        } else if (what < 60) {
            ASSERT_EQ(card.In(base), modelConfig.present ? model.Data() : 0xFF) << "step " << step;
        } else if (what < 75) {
            const uint8_t b = model.parametersLeft ? uint8_t(rng()) : commands[rng() % std::size(commands)];
            card.Out(base, b);
            if (modelConfig.present)
                model.Write(b);
        } else if (what < 88) {
            sim::Packet p;
            for (auto& x : p)
                x = uint8_t(rng());
            card.QueuePacket(p);
            model.Queue(p);
        } else if (what < 92) {
            const uint8_t b = uint8_t(rng());
            card.InjectReply(b);
            model.Reply(b);
        } else if (what < 96) { // delays changed between accesses take effect at the next use
            const int d = delays[rng() % std::size(delays)];
            if (rng() % 2)
                both([&](sim::CardConfig& c) { c.replyDelay = d; });
            else
                both([&](sim::CardConfig& c) { c.acceptDelay = d; });
        } else if (what < 97) {
            const bool present = rng() % 4 != 0;
            both([&](sim::CardConfig& c) { c.present = present; });
        } else if (what < 98) {
            const uint8_t kind = rng() % 2 ? 202 : 4;
            both([&](sim::CardConfig& c) { c.kind = kind; });
        } else if (steady && what == 99) {
            logging = !logging;
            card.SetLogging(logging);
        } else {
            const uint8_t end = rng() % 2 ? sim::kEndWithClose : sim::kEndQuiet;
            both([&](sim::CardConfig& c) { c.endStatus = end; });
        }
        ASSERT_EQ(card.PendingPackets(), model.fifo.size()) << "step " << step;
        ASSERT_EQ(card.PendingReplyBytes(), model.replies.size()) << "step " << step;
        ASSERT_EQ(card.LostPackets(), model.lost) << "step " << step;
    }
}

class CardModelTest : public ::testing::TestWithParam<CardRun> {};

TEST_P(CardModelTest, EveryReadGivesTheModelsByte) { RunAgainstModel(GetParam(), false); }

TEST_P(CardModelTest, EveryReadBetweenConfigurationChangesGivesTheModelsByte) { RunAgainstModel(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(RandomAccesses, CardModelTest,
                         ::testing::Values(CardRun{1, 0, 0, 8}, CardRun{2, 0, 0, 1000}, CardRun{3, 1, 2, 8},
                                           CardRun{4, 2, 0, 3}, CardRun{5, 0, 1, 100}, CardRun{6, sim::kNever, 0, 8},
                                           CardRun{7, 0, sim::kNever, 8}));

} // namespace
