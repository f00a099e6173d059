// The broadcast transmitter: repeats, seeded bit errors, chosen damage.
#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <vector>

#include "sim/broadcast/encoder.h"
#include "sim/broadcast/transmitter.h"

namespace {

int BitsApart(const sim::Packet& a, const sim::Packet& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += int(std::bitset<8>(a[i] ^ b[i]).count());
    return n;
}

sim::TransmitterOptions Options(int repeats, double ber = 0.0, uint32_t seed = 1, std::vector<sim::ByteDamage> damage = {})
{
    sim::TransmitterOptions o;
    o.repeats = repeats;
    o.bitErrorRate = ber;
    o.seed = seed;
    o.damage = std::move(damage);
    return o;
}

sim::Packet Sample()
{
    sim::RecordSpec s;
    s.infoClass = 3;
    s.number = 0x600;
    s.payload = {1, 2, 3};
    return sim::EncodeRecord(s);
}

TEST(Transmitter, SendsEachPacketTheGivenNumberOfTimes)
{
    sim::Transmitter tx(Options(3));
    const auto copies = tx.Transmit(Sample());
    ASSERT_EQ(copies.size(), 3u);
    for (const auto& c : copies)
        EXPECT_EQ(c, Sample());
}

TEST(Transmitter, DamagesChosenBytesOfChosenCopies)
{
    sim::Transmitter tx(Options(3, 0.0, 1, {{12, 0x81, 1}, {1, 0x01, -1}}));
    const auto copies = tx.Transmit(Sample());
    sim::Packet first = Sample(), second = Sample();
    first[1] ^= 0x01;
    second[1] ^= 0x01;
    second[12] ^= 0x81;
    EXPECT_EQ(copies[0], first);
    EXPECT_EQ(copies[1], second);
    EXPECT_EQ(copies[2], first);
}

TEST(Transmitter, BitErrorsFollowTheRateAndTheSeed)
{
    const sim::TransmitterOptions options = Options(1, 1e-2, 5);
    sim::Transmitter a(options), b(options);
    int flipped = 0;
    const int packets = 2000;
    for (int i = 0; i < packets; ++i) {
        const auto pa = a.Transmit(Sample());
        const auto pb = b.Transmit(Sample());
        EXPECT_EQ(pa, pb); // same seed, same errors
        flipped += BitsApart(pa[0], Sample());
    }
    EXPECT_EQ(uint64_t(flipped), a.BitsFlipped());
    const double expected = packets * 328 * 1e-2; // 6560
    EXPECT_NEAR(flipped, expected, 5 * std::sqrt(expected));
}

TEST(Transmitter, NoRateNoErrors)
{
    sim::Transmitter tx(Options(2));
    for (const auto& c : tx.Transmit(Sample()))
        EXPECT_EQ(c, Sample());
}

} // namespace
