// Randomized round trip: records encoded, sent with repeats and bit errors
// through the virtual card, drained by ReceiveInfo and fetched with
// DataAcquisition, against a model of the receiver written here from the
// rules (its own decoder on the encoder's code tables, its own tables).
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <deque>
#include <optional>
#include <random>
#include <vector>

#include "receiver/card/detect.h"
#include "receiver/config/config_state.h"
#include "sim/broadcast/encoder.h"
#include "sim/broadcast/transmitter.h"
#include "tests/support/library_fixture.h"

namespace {

struct ModelRecord {
    int flags = 0, infoClass = 0, highBit = 0, segmented = 0;
    uint32_t number = 0;
    int aux = 0, segment = 0, explicitLength = 0;
    std::vector<uint8_t> payload;
};

int Bits(unsigned v) { return int(std::bitset<32>(v).count()); }

int Nibble(uint8_t byte)
{
    for (int v = 0; v < 16; ++v)
        if (Bits(unsigned(byte ^ sim::HammingEncode(uint8_t(v)))) <= 1)
            return v;
    return -1;
}

std::optional<ModelRecord> ModelDecode(const sim::Packet& p)
{
    const int f = Nibble(p[1]), c = Nibble(p[2]);
    if (f < 0 || c < 0 || (f & 1))
        return std::nullopt;
    ModelRecord r;
    r.flags = f;
    r.infoClass = c % 8;
    r.highBit = c / 8;
    size_t at = 3;
    for (int i = 0; i < r.infoClass; ++i) {
        const int d = Nibble(p[at++]);
        if (d < 0)
            return std::nullopt;
        r.number |= uint32_t(d) << (4 * i);
    }
    r.aux = (f & 2) ? p[at++] : -1;
    const size_t start = at;
    r.segment = (f & 4) ? p[at++] : -1;
    r.explicitLength = -1;
    if (f & 8) {
        r.explicitLength = p[at] % 64;
        r.segmented = p[at] / 128;
        ++at;
    }
    const unsigned sent = p[39] + 256u * p[40];
    if (Bits(sent ^ sim::Crc16(p.data() + start, 39 - start)) > 1)
        return std::nullopt;
    size_t length = 39 - at;
    if (r.explicitLength >= 0)
        length = std::min(length, size_t(r.explicitLength));
    r.payload.assign(p.begin() + long(at), p.begin() + long(at + length));
    return r;
}

using Pair = std::pair<uint32_t, int>;

struct ReceiverModel {
    std::vector<Pair> items, filter;
    std::vector<sim::Packet> staged;
    sim::Packet previous{}, last{};
    sim::Packet h1{}, h2{}, h3{};
    ModelRecord lastRecord{}; // all zero at load
    int packets = 0, decoded = 0;

    static bool Has(const std::vector<Pair>& t, Pair p) { return std::find(t.begin(), t.end(), p) != t.end(); }
    static void Add(std::vector<Pair>& t, size_t cap, Pair p)
    {
        if (t.size() < cap && !Has(t, p))
            t.push_back(p);
    }
    static void Remove(std::vector<Pair>& t, Pair p)
    {
        auto it = std::find(t.begin(), t.end(), p);
        if (it != t.end())
            t.erase(it);
    }
    void Register(uint32_t n, int c)
    {
        Add(filter, 256, {n, c});
        for (uint32_t i = 1; i < 16; ++i)
            Add(filter, 256, {n * 16 + i, c + 1});
        Add(items, 16, {n, c});
    }
    void Cancel(uint32_t n, int c)
    {
        Remove(filter, {n, c});
        for (uint32_t i = 1; i < 16; ++i)
            Remove(filter, {n * 16 + i, c + 1});
        Remove(items, {n, c});
    }

    // What the card still holds; a full staging area (200 packets) or 1000
    // packet reads end a drain, and the rest waits on the card.
    std::deque<sim::Packet> onCard;

    void Drain(const std::vector<sim::Packet>& fromCard)
    {
        onCard.insert(onCard.end(), fromCard.begin(), fromCard.end());
        for (int reads = 0; reads < 1000 && staged.size() < 200 && !onCard.empty(); ++reads) {
            const sim::Packet p = onCard.front();
            onCard.pop_front();
            if (p[0] != 0xDF || p == previous)
                continue;
            staged.push_back(p);
            previous = p;
        }
    }

    sim::Packet Vote() const
    {
        sim::Packet out{};
        for (size_t i = 0; i < 41; ++i) {
            const uint8_t a = h1[i], b = h2[i], c = h3[i];
            out[i] = (a == b || a == c) ? a : (b == c) ? b : uint8_t((a & b) | (a & c) | (b & c));
        }
        return out;
    }
    int Differing(const sim::Packet& a, const sim::Packet& b) const
    {
        int n = 0;
        for (size_t i = 0; i < 41; ++i)
            n += a[i] != b[i];
        return n;
    }

    bool Chosen(const ModelRecord& r) const
    {
        const Pair p{r.number, r.infoClass};
        const bool low = r.infoClass <= 2 || (r.infoClass == 3 && r.number < 512);
        if (low && !Has(filter, p))
            return false;
        if (Has(items, p))
            return !r.segmented;
        if (r.infoClass == 3 && r.number >= 512)
            return !r.segmented;
        return r.infoClass == 4 || r.infoClass == 5;
    }

    std::vector<ModelRecord> Receive(const std::vector<sim::Packet>& fromCard)
    {
        Drain(fromCard);
        std::vector<ModelRecord> table;
        size_t used = 0;
        while (used < staged.size() && table.size() < 99) {
            const sim::Packet p = staged[used++];
            if (p == last)
                continue;
            last = p;
            ++packets;
            h3 = h2;
            h2 = h1;
            h1 = p;
            std::optional<ModelRecord> r = ModelDecode(p);
            if (!r && Differing(h1, h2) < 5 && Differing(h1, h3) < 5)
                r = ModelDecode(Vote());
            if (!r)
                continue;
            ++decoded;
            const bool repeat = r->infoClass == lastRecord.infoClass && r->number == lastRecord.number &&
                                r->segment == lastRecord.segment && r->payload == lastRecord.payload;
            if (repeat)
                continue;
            lastRecord = *r;
            if (r->infoClass == 3 && r->number >= 0xFF0)
                continue;
            if (Has(filter, {r->number, r->infoClass}) || r->infoClass == 4 || r->infoClass == 5)
                table.push_back(*r);
        }
        staged.erase(staged.begin(), staged.begin() + long(used));
        std::vector<ModelRecord> delivered;
        for (const ModelRecord& r : table)
            if (Chosen(r))
                delivered.push_back(r);
        return delivered;
    }
};

void ExpectSame(const InfoRecord& got, const ModelRecord& want, const std::string& where)
{
    EXPECT_EQ(got.Flags, want.flags) << where;
    EXPECT_EQ(got.Class, want.infoClass) << where;
    EXPECT_EQ(got.ClassHighBit, want.highBit) << where;
    EXPECT_EQ(got.Segmented, want.segmented) << where;
    EXPECT_EQ(uint32_t{got.Number}, want.number) << where;
    EXPECT_EQ(int32_t{got.Aux}, want.aux) << where;
    EXPECT_EQ(int32_t{got.Segment}, want.segment) << where;
    EXPECT_EQ(int32_t{got.ExplicitLength}, want.explicitLength) << where;
    ASSERT_EQ(got.PayloadLength, want.payload.size()) << where;
    EXPECT_TRUE(std::equal(want.payload.begin(), want.payload.end(), got.Payload)) << where;
    if (want.payload.size() < 36) {
        EXPECT_EQ(got.Payload[want.payload.size()], 0) << where;
    }
}

struct Scenario {
    uint32_t seed;
    int repeats;
    double ber;
    int interruptOperation;
};

class RoundTrip : public LibraryTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(RoundTrip, DeliversWhatTheModelDelivers)
{
    const Scenario sc = GetParam();
    std::mt19937 rng(sc.seed);
    auto pick = [&](int lo, int hi) { return int(rng() % unsigned(hi - lo + 1)) + lo; };
    ConfigRoom.Settings.port = base();
    CardRoom.InterruptOperation = sc.interruptOperation;
    card.SetLogging(false);
    card.Config().fifoCapacity = 100000;
    ReceiverModel model;

    std::vector<Pair> registered;
    auto registerRandom = [&] {
        const int c = pick(0, 6);
        const uint32_t n = c == 0 ? 0 : uint32_t(rng()) & ((1u << (4 * c)) - 1);
        RegisterInfo(int32_t(n), c);
        model.Register(n, c);
        registered.push_back({n, c});
    };
    for (int i = 0; i < 12; ++i)
        registerRandom();

    sim::TransmitterOptions options;
    options.repeats = sc.repeats;
    options.bitErrorRate = sc.ber;
    options.seed = sc.seed * 7 + 1;
    sim::Transmitter tx(options);

    sim::RecordSpec previous;
    int calls = 0, deliveries = 0;
    for (int round = 0; round < 60; ++round) {
        if (pick(0, 9) == 0 && !registered.empty()) {
            const Pair p = registered[size_t(pick(0, int(registered.size()) - 1))];
            CancelInfo(int32_t(p.first), p.second);
            model.Cancel(p.first, p.second);
        }
        if (pick(0, 9) == 0)
            registerRandom();

        std::vector<sim::Packet> sent;
        const int records = pick(1, 195);
        for (int k = 0; k < records; ++k) {
            sim::RecordSpec s;
            if (pick(0, 9) < 2) {
                s = previous; // a record again, maybe with other aux or flags
                if (pick(0, 1))
                    s.aux = uint8_t(rng());
            } else {
                if (!registered.empty() && pick(0, 9) < 6) {
                    const Pair p = registered[size_t(pick(0, int(registered.size()) - 1))];
                    const bool sub = pick(0, 1) && p.second < 7;
                    s.infoClass = uint8_t(sub ? p.second + 1 : p.second);
                    s.number = sub ? p.first * 16 + uint32_t(pick(0, 15)) : p.first;
                } else {
                    s.infoClass = uint8_t(pick(0, 7));
                    s.number = uint32_t(rng()) & ((1u << (4 * s.infoClass)) - 1);
                    if (s.infoClass == 3 && pick(0, 3) == 0)
                        s.number = 0xFF0 + uint32_t(pick(0, 15));
                }
                s.classHighBit = pick(0, 3) == 0;
                if (pick(0, 1))
                    s.aux = uint8_t(rng());
                if (pick(0, 1))
                    s.segment = uint8_t(pick(0, 3));
                if (pick(0, 1)) {
                    s.explicitLength = uint8_t(pick(0, 63));
                    s.segmented = pick(0, 2) == 0;
                    s.lengthBit6 = pick(0, 1);
                }
                s.invalidFlag = pick(0, 40) == 0;
                s.payload.resize(size_t(pick(0, 36)));
                for (auto& b : s.payload)
                    b = uint8_t(rng());
                s.filler = uint8_t(rng());
            }
            previous = s;
            tx.TransmitInto(sim::EncodeRecord(s), sent);
        }
        for (const sim::Packet& p : sent)
            card.QueuePacket(p);

        const std::vector<ModelRecord> expected = model.Receive(sent);
        const int32_t count = ReceiveInfo();
        ++calls;
        ASSERT_EQ(count, int32_t(expected.size())) << "round " << round;
        for (int32_t i = 0; i < count; ++i) {
            InfoRecord r{};
            ASSERT_EQ(DataAcquisition(i, &r), 1);
            ExpectSame(r, expected[size_t(i)], "round " + std::to_string(round) + " record " + std::to_string(i));
        }
        deliveries += count;
        InfoRecord none{};
        EXPECT_EQ(DataAcquisition(count, &none), 0);
    }
    int32_t packets = 0, decoded = 0;
    TestResult(&packets, &decoded);
    EXPECT_EQ(packets, model.packets);
    EXPECT_EQ(decoded, model.decoded);
    EXPECT_GT(deliveries, 0);
    EXPECT_EQ(calls, 60);
}

INSTANTIATE_TEST_SUITE_P(Streams, RoundTrip,
                         ::testing::Values(Scenario{1, 1, 0.0, 0}, Scenario{2, 3, 1e-4, 1}, Scenario{3, 3, 1e-3, 0},
                                           Scenario{4, 2, 3e-3, 1}, Scenario{5, 3, 1e-2, 0}, Scenario{6, 1, 1e-3, 1},
                                           Scenario{7, 3, 1e-4, 0}, Scenario{8, 3, 3e-3, 1}, Scenario{9, 1, 1e-4, 0},
                                           Scenario{10, 1, 0.0, 1}));

} // namespace
