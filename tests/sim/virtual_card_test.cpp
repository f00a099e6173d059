// The virtual card's own behaviour, driven by raw port accesses only.
#include "sim/virtual_card.h"

#include <gtest/gtest.h>

namespace {

using sim::VirtualCard;

TEST(VirtualCard, DecodesCommandsWithTheirParameters)
{
    VirtualCard card;
    const uint16_t b = card.Config().base;
    card.Out(b + 3, 0xC0);
    for (uint8_t byte : {9, 0, 4, 7, 39, 3, 5, 0, 17, 255, 18, 255})
        card.Out(b, byte);
    EXPECT_EQ(card.ControlValue(), 0xC0);
    EXPECT_TRUE(card.Decoder().programmed);
    EXPECT_EQ(card.Decoder().mode(), 4);
    EXPECT_EQ(card.Decoder().magazine(), 5);
    EXPECT_EQ(card.ClosingCommands(), 1);
    EXPECT_TRUE(card.InterruptOperation());
    EXPECT_TRUE(card.InterruptRequests());
    card.Out(b, 18);
    card.Out(b, 0);
    EXPECT_FALSE(card.InterruptRequests());
}

TEST(VirtualCard, DecoderPassesEveryMagazineAtPowerOnThenOnlyTheProgrammedOne)
{
    VirtualCard card;
    const uint16_t b = card.Config().base;
    sim::Packet p{};
    EXPECT_TRUE(card.OfferPacket(p, 3));
    for (uint8_t byte : {9, 0, 4, 7, 39, 3, 1})
        card.Out(b, byte);
    EXPECT_FALSE(card.OfferPacket(p, 3));
    EXPECT_TRUE(card.OfferPacket(p, 1));
    for (uint8_t byte : {9, 0, 20, 7, 39, 3, 2})
        card.Out(b, byte);
    EXPECT_FALSE(card.OfferPacket(p, 1));
    EXPECT_FALSE(card.OfferPacket(p, 2));
    EXPECT_EQ(card.PendingPackets(), 2u);
}

TEST(VirtualCard, StatusQueryTellsWhetherPacketsWait)
{
    VirtualCard card;
    const uint16_t b = card.Config().base;
    card.Out(b, 1);
    EXPECT_EQ(card.In(b + 2) & 0x20, 0x20);
    EXPECT_EQ(card.In(b), sim::kEndWithClose);
    card.QueuePacket(sim::Packet{});
    card.Out(b, 1);
    EXPECT_EQ(card.In(b), 0x00);
}

TEST(VirtualCard, InterruptLineFollowsOperationRequestsAndData)
{
    VirtualCard card;
    const uint16_t b = card.Config().base;
    card.QueuePacket(sim::Packet{});
    EXPECT_FALSE(card.IrqAsserted());
    for (uint8_t byte : {17, 255, 18, 255})
        card.Out(b, byte);
    EXPECT_TRUE(card.IrqAsserted());
    card.Out(b, 2); // read the packet out
    for (int i = 0; i < 41; ++i)
        card.In(b);
    EXPECT_FALSE(card.IrqAsserted());
}

TEST(VirtualCard, FullFifoLosesNewPackets)
{
    VirtualCard card;
    card.Config().fifoCapacity = 2;
    for (int i = 0; i < 3; ++i)
        card.QueuePacket(sim::Packet{});
    EXPECT_EQ(card.PendingPackets(), 2u);
    EXPECT_EQ(card.LostPackets(), 1u);
}

TEST(VirtualCard, ResetRestoresPowerOnState)
{
    VirtualCard card;
    const uint16_t b = card.Config().base;
    for (uint8_t byte : {9, 0, 4, 7, 39, 3, 1, 17, 255})
        card.Out(b, byte);
    card.QueuePacket(sim::Packet{});
    card.Advance(100);
    card.Reset();
    EXPECT_FALSE(card.Decoder().programmed);
    EXPECT_FALSE(card.InterruptOperation());
    EXPECT_EQ(card.PendingPackets(), 0u);
    EXPECT_EQ(card.Now(), 0u);
    EXPECT_TRUE(card.Log().empty());
}

TEST(VirtualCard, UpperWindowShowsKindFourOnly)
{
    VirtualCard four({.kind = 4});
    VirtualCard other({.kind = 74});
    EXPECT_EQ(four.In(736 + 8), 4);
    EXPECT_NE(other.In(736 + 8), 4);
    EXPECT_EQ(other.In(736), 74); // no reply pending: the kind code shows
    EXPECT_EQ(other.In(736 + 4), 0xFF); // between the windows nothing answers
}

TEST(VirtualCard, LogsAccessesOutsideItsPortsToo)
{
    VirtualCard card;
    card.Out(0x300, 1);
    EXPECT_EQ(card.In(0x301), 0xFF);
    ASSERT_EQ(card.Log().size(), 2u);
    EXPECT_EQ(card.Log()[0].port, 0x300);
}

} // namespace
