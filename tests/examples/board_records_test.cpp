// The quote board's readers of the default broadcast's payloads, on the
// worked bytes of docs/broadcast.md and on damaged records.
#include "examples/board_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

namespace {

InfoRecord Record(vxl_u32 number, vxl_u8 infoClass, int segment, std::initializer_list<vxl_u8> payload)
{
    InfoRecord r{};
    r.Number = number;
    r.Class = infoClass;
    r.Segment = segment;
    r.Flags = VXL_FLAG_SEGMENT | VXL_FLAG_LENGTH;
    r.PayloadLength = vxl_u8(payload.size());
    r.ExplicitLength = int(payload.size());
    if (payload.size())
        std::memcpy(r.Payload, payload.begin(), payload.size());
    return r;
}

// The worked example: (2, 1), Segment 11, cycle 7.
const std::initializer_list<vxl_u8> kWorkedRow = {
    0x36, 0x30, 0x30, 0x32, 0x31, 0x37, 0xB4, 0xE4, 0xCD, 0xA1, 0xD2, 0xA9, 0xD2, 0xB5, 0x68,
    0x5B, 0x00, 0x00, 0x41, 0x5B, 0x00, 0x00, 0x41, 0x5C, 0x00, 0x00, 0x9F, 0x5A, 0x00, 0x00};

TEST(BoardQuotation, ReadsTheWorkedRow)
{
    const InfoRecord r = Record(2, 1, 11, kWorkedRow);
    EXPECT_EQ(board::QuotationMarket(r), board::kShanghaiA);
    board::Quotation q;
    ASSERT_TRUE(board::ReadQuotation(r, &q));
    EXPECT_STREQ(q.code, "600217");
    EXPECT_STREQ(q.name, "\xB4\xE4\xCD\xA1\xD2\xA9\xD2\xB5"); // 翠汀药业 in GBK
    EXPECT_EQ(q.previousClose, 23400);
    EXPECT_EQ(q.last, 23361);
    EXPECT_EQ(q.high, 23617);
    EXPECT_EQ(q.low, 23199);
    // -39 / 23400 = -0.1667 %.
    EXPECT_EQ(board::PercentHundredths(q.last - q.previousClose, q.previousClose), -17);
}

TEST(BoardQuotation, RefusesDamagedRows)
{
    struct Case {
        const char* what;
        int at;       // first byte to change, -1: shorten the payload to 29 bytes
        vxl_u8 value;
        int count;    // bytes set to value from at on
    } cases[] = {
        {"short payload", -1, 0, 0},
        {"letter in the code", 2, 'A', 1},
        {"zero previous close", 14, 0, 4},
        {"last above high", 18 + 1, 0x5D, 1},
        {"last below low", 18 + 1, 0x59, 1},
        {"price beyond the limit", 25, 0x80, 1},
    };
    for (const Case& c : cases) {
        InfoRecord r = Record(2, 1, 11, kWorkedRow);
        if (c.at < 0)
            r.PayloadLength = 29;
        else
            std::memset(r.Payload + c.at, c.value, size_t(c.count));
        board::Quotation q;
        EXPECT_FALSE(board::ReadQuotation(r, &q)) << c.what;
    }
}

TEST(BoardQuotation, MarketsOfTheFourItems)
{
    EXPECT_EQ(board::QuotationMarket(Record(3, 1, 0, {})), board::kShenzhenA);
    EXPECT_EQ(board::QuotationMarket(Record(18, 2, 0, {})), board::kShanghaiB);
    EXPECT_EQ(board::QuotationMarket(Record(19, 2, 0, {})), board::kShenzhenB);
    EXPECT_EQ(board::QuotationMarket(Record(2, 2, 0, {})), board::kNoMarket); // a short message
    EXPECT_EQ(board::IndexMarket(Record(49, 2, 0, {})), 1);
    EXPECT_EQ(board::MinuteMarket(Record(34, 2, 0, {})), 0);
}

TEST(BoardIndex, ReadsPointsInHundredths)
{
    // 321456 = 0x0004E7B0 (3214.56 points), previous close 320000 = 0x0004E200.
    const InfoRecord r = Record(33, 2, -1, {0xB0, 0xE7, 0x04, 0x00, 0x00, 0xE2, 0x04, 0x00, 1, 0, 0, 0, 2, 0, 0, 0});
    board::IndexValue x;
    ASSERT_TRUE(board::ReadIndex(r, &x));
    EXPECT_EQ(x.value, 321456);
    EXPECT_EQ(x.previousClose, 320000);
    EXPECT_EQ(x.volume, 1u);
    EXPECT_EQ(x.turnover, 2u);
}

TEST(BoardMinute, ClockAndSegmentGiveTheTradingMinute)
{
    struct Case {
        const char* hhmm;
        int segment;
        int minute; // -1: refused
    } cases[] = {
        {"0930", 0, 0},     {"0950", 20, 20},   {"1129", 119, 119}, {"1300", 120, 120},
        {"1459", 239, 239}, {"1130", 120, -1},  {"1500", 240, -1},  {"0929", 0, -1},
        {"1000", 31, -1},   {"1000", -1, 30},   {"10:0", 30, -1},
    };
    for (const Case& c : cases) {
        InfoRecord r = Record(34, 2, c.segment,
                              {vxl_u8(c.hhmm[0]), vxl_u8(c.hhmm[1]), vxl_u8(c.hhmm[2]), vxl_u8(c.hhmm[3]), 0xB0,
                               0xE7, 0x04, 0x00, 5, 0, 0, 0});
        board::MinutePoint m;
        const bool ok = board::ReadMinute(r, &m);
        EXPECT_EQ(ok, c.minute >= 0) << c.hhmm << " segment " << c.segment;
        if (ok) {
            EXPECT_EQ(m.minute, c.minute) << c.hhmm;
            EXPECT_EQ(m.value, 321456);
        }
    }
}

TEST(BoardClock, ReadsTheWorkedClock)
{
    const InfoRecord r = Record(0x10001, 5, -1, {0x32, 0x30, 0x32, 0x36, 0x31, 0x32, 0x31, 0x38, 0x20, 0x30, 0x39,
                                                 0x33, 0x30, 0x31, 0x32});
    board::BroadcastTime t;
    ASSERT_TRUE(board::ReadClock(r, &t));
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 18);
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.second, 12);
    InfoRecord bad = r;
    bad.Payload[8] = '-';
    EXPECT_FALSE(board::ReadClock(bad, &t));
}

TEST(BoardPercent, RoundsHalfAwayFromZero)
{
    struct Case {
        int change, base, hundredths;
    } cases[] = {
        {1, 20000, 1},  {-1, 20000, -1}, {1, 20001, 0}, {-149, 23400, -64},
        {159, 23400, 68}, {0, 23400, 0}, {5, 0, 0},      {2000000000, 1000000000, 20000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(board::PercentHundredths(c.change, c.base), c.hundredths) << c.change << "/" << c.base;
}

} // namespace
