// The payload readers of the kit's vxlquote.h on the worked bytes of
// docs/broadcast.md and on records that cannot belong to their item.
#include "vxlquote.h"

#include "quote_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// The classic carousel's worked row: (2, 1), Segment 11, cycle 7.
const std::vector<vxl_u8> kWorkedRow = {0x36, 0x30, 0x30, 0x32, 0x31, 0x37, 0xB4, 0xE4, 0xCD, 0xA1,
                                        0xD2, 0xA9, 0xD2, 0xB5, 0x68, 0x5B, 0x00, 0x00, 0x41, 0x5B,
                                        0x00, 0x00, 0x41, 0x5C, 0x00, 0x00, 0x9F, 0x5A, 0x00, 0x00};

TEST(QuoteRow, ReadsTheWorkedRow)
{
    const InfoRecord r = Record(2, 1, 11, kWorkedRow);
    EXPECT_EQ(VxqQuotationMarket(&r), VXQ_SHANGHAI_A);
    VxqQuotation q;
    ASSERT_TRUE(VxqReadQuotation(&r, &q));
    EXPECT_STREQ(q.code, "600217");
    EXPECT_STREQ(q.name, "\xB4\xE4\xCD\xA1\xD2\xA9\xD2\xB5"); // 翠汀药业 in GBK
    EXPECT_EQ(q.previousClose, 23400);
    EXPECT_EQ(q.last, 23361);
    EXPECT_EQ(q.high, 23617);
    EXPECT_EQ(q.low, 23199);
    EXPECT_FALSE(q.halted);
}

// What cannot be a row of its item: the worked row with bytes set.
// The trading day's worked records of 600015 at 10:05:30: its row, its day
// and its book, one after the other.
TEST(QuoteRow, ReadsTheTradingDaysWorkedRowDayAndBook)
{
    const InfoRecord row = Record(2, 1, 1, {0x36, 0x30, 0x30, 0x30, 0x31, 0x35, 0xE4, 0xF4, 0xDC, 0xA4,
                                             0xD6, 0xC3, 0xD2, 0xB5, 0xA2, 0x2B, 0x00, 0x00, 0x56, 0x2C,
                                             0x00, 0x00, 0x56, 0x2C, 0x00, 0x00, 0x20, 0x2B, 0x00, 0x00});
    VxqQuotation q;
    ASSERT_TRUE(VxqReadQuotation(&row, &q));
    EXPECT_STREQ(q.code, "600015");
    EXPECT_STREQ(q.name, "\xE4\xF4\xDC\xA4\xD6\xC3\xD2\xB5"); // 漪埭置业
    EXPECT_EQ(q.previousClose, 11170);
    EXPECT_EQ(q.last, 11350);
    EXPECT_EQ(q.high, 11350);
    EXPECT_EQ(q.low, 11040);
    vxl_i32 pct = 0;
    ASSERT_TRUE(VxqPercentHundredths(q.last - q.previousClose, q.previousClose, &pct));
    EXPECT_EQ(pct, 161); // +1.61 %
    const InfoRecord day = Record(529, 3, 1, {0x36, 0x30, 0x30, 0x30, 0x31, 0x35, 0x20, 0x2B, 0x00, 0x00, 0x01,
                                              0x04, 0x00, 0x00, 0x8F, 0x6E, 0x11, 0x00, 0x91, 0x27, 0x00, 0x00});
    VxqDay d;
    ASSERT_TRUE(VxqReadDay(&day, &d));
    EXPECT_EQ(d.open, 11040);
    EXPECT_EQ(d.volume, 1025u);
    EXPECT_EQ(d.turnover, 1142415u);
    EXPECT_EQ(d.shares, 10129u);
    const InfoRecord book = Record(530, 3, 1, {0x36, 0x30, 0x30, 0x30, 0x31, 0x35, 0x4C, 0x2C, 0x00, 0x00, 0x22,
                                               0x00, 0x00, 0x00, 0x56, 0x2C, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00});
    VxqBook b;
    ASSERT_TRUE(VxqReadBook(&book, &b));
    EXPECT_EQ(b.bid, 11340);
    EXPECT_EQ(b.bidVolume, 34u);
    EXPECT_EQ(b.ask, 11350);
    EXPECT_EQ(b.askVolume, 30u);
}

TEST(QuoteRow, RefusesWhatCannotBelongToTheItem)
{
    struct Case {
        const char* what;
        vxl_u32 number;
        vxl_u8 infoClass;
        int at;       // first byte to change, -1: a payload of 29 bytes, -2: of 31
        vxl_u8 value;
        int count;    // bytes set to value from at on
    } cases[] = {
        {"short payload", 2, 1, -1, 0, 0},
        {"long payload", 2, 1, -2, 0, 0},
        {"letter in the code", 2, 1, 2, 'A', 1},
        {"a Shenzhen code under Shanghai A", 2, 1, 0, '0', 1},
        {"a Shanghai code under Shenzhen A", 3, 1, 0, '6', 0}, // the row itself, as (3, 1)
        {"a Shanghai A code under Shanghai B", 18, 2, 0, '6', 0},
        {"a Shanghai A code under Shenzhen B", 19, 2, 0, '6', 0},
        {"a control byte in the name", 2, 1, 9, 0x07, 1},
        {"a lone 0x80 in the name", 2, 1, 6, 0x80, 1},
        {"a lead byte without a trail byte", 2, 1, 13, 0x20, 1},
        {"a bad trail byte", 2, 1, 7, 0x7F, 1},
        {"bytes after the name's end", 2, 1, 10, 0, 1},
        {"an empty name", 2, 1, 6, 0, 8},
        {"zero previous close", 2, 1, 14, 0, 4},
        {"last above high", 2, 1, 18 + 1, 0x5D, 1},
        {"last below low", 2, 1, 18 + 1, 0x59, 1},
        {"price beyond the limit", 2, 1, 25, 0x80, 1},
        {"only the last 0", 2, 1, 18, 0, 4},
        {"last and low 0, high not", 2, 1, 18, 0, 4}, // with the low below
        {"not a quotation item", 4, 2, 0, '6', 0},
    };
    for (const Case& c : cases) {
        InfoRecord r = Record(c.number, c.infoClass, 11, kWorkedRow);
        if (c.at < 0)
            r.PayloadLength = c.at == -1 ? 29 : 31;
        else
            std::memset(r.Payload + c.at, c.value, size_t(c.count));
        if (std::strcmp(c.what, "last and low 0, high not") == 0)
            std::memset(r.Payload + 26, 0, 4);
        VxqQuotation q;
        EXPECT_FALSE(VxqReadQuotation(&r, &q)) << c.what;
    }
}

TEST(QuoteRow, CodesOfEachMarketAndPaddedNames)
{
    struct Case {
        vxl_u32 number;
        vxl_u8 infoClass;
        const char* code;
        const char* name; // 8 bytes
        const char* shown;
    } cases[] = {
        {3, 1, "000102", "\xC5\xF4\xB3\xC7\xB7\xA2\xD5\xB9", "\xC5\xF4\xB3\xC7\xB7\xA2\xD5\xB9"},
        {3, 1, "300001", "AB      ", "AB"},
        {18, 2, "900911", "XY\0\0\0\0\0\0", "XY"},
        {19, 2, "200011", "ST\xC9\xEA\xBD\xAD\xD2\xF8", "ST\xC9\xEA\xBD\xAD\xD2\xF8"},
    };
    for (const Case& c : cases) {
        std::vector<vxl_u8> p(c.code, c.code + 6);
        p.insert(p.end(), c.name, c.name + 8);
        for (vxl_u32 v : {1000u, 1010u, 1020u, 990u})
            Put32(p, v);
        const InfoRecord r = Record(c.number, c.infoClass, 0, p);
        VxqQuotation q;
        ASSERT_TRUE(VxqReadQuotation(&r, &q)) << c.code;
        EXPECT_STREQ(q.code, c.code);
        EXPECT_STREQ(q.name, c.shown) << c.code;
    }
}

TEST(QuoteRow, AHaltedStockIsARowWithoutTrades)
{
    std::vector<vxl_u8> p(kWorkedRow.begin(), kWorkedRow.begin() + 18);
    Put32(p, 0);
    Put32(p, 0);
    Put32(p, 0);
    const InfoRecord r = Record(2, 1, 3, p);
    VxqQuotation q;
    ASSERT_TRUE(VxqReadQuotation(&r, &q));
    EXPECT_TRUE(q.halted);
    EXPECT_EQ(q.previousClose, 23400);
    EXPECT_EQ(q.last, 0);
}

TEST(QuoteIndex, ReadsPointsInHundredthsAndRefusesImplausibleValues)
{
    // 321456 = 0x0004E7B0 (3214.56 points), previous close 320000 = 0x0004E200.
    const InfoRecord r = Record(33, 2, -1, {0xB0, 0xE7, 0x04, 0x00, 0x00, 0xE2, 0x04, 0x00, 1, 0, 0, 0, 2, 0, 0, 0});
    VxqIndex x;
    ASSERT_TRUE(VxqReadIndex(&r, &x));
    EXPECT_EQ(x.value, 321456);
    EXPECT_EQ(x.previousClose, 320000);
    EXPECT_EQ(x.volume, 1u);
    EXPECT_EQ(x.turnover, 2u);
    // A fifth of 320000 is 64000: 256000 and 384000 are the last values taken.
    struct Case {
        vxl_u32 value;
        bool taken;
        vxl_u32 close = 320000;
    } cases[] = {{256000, true},   {255999, false},   {384000, true}, {384001, false},
                 {1, false},       {0xFFFFFFFF, false},
                 {0, false, 0},    {5, false, 0},     // a previous close of 0: no index
                 {0x7FFFFFFF, false, 0x7FFFFFFF + 1u}};
    for (const Case& c : cases) {
        std::vector<vxl_u8> p;
        Put32(p, c.value);
        Put32(p, c.close);
        Put32(p, 0);
        Put32(p, 0);
        const InfoRecord v = Record(49, 2, -1, p);
        EXPECT_EQ(VxqReadIndex(&v, &x) != 0, c.taken) << c.value << " against " << c.close;
    }
}

TEST(QuoteMinute, ClockAndSegmentGiveTheTradingMinute)
{
    struct Case {
        const char* hhmm;
        int segment;
        vxl_i32 previousClose;
        int minute; // -1: refused
    } cases[] = {
        {"0930", 0, 0, 0},       {"0950", 20, 0, 20},     {"1129", 119, 0, 119},  {"1300", 120, 0, 120},
        {"1459", 239, 0, 239},   {"1130", 120, 0, -1},    {"1500", 240, 0, -1},   {"0929", 0, 0, -1},
        {"1000", 31, 0, -1},     {"1000", -1, 0, 30},     {"10:0", 30, 0, -1},    {"2500", 30, 0, -1},
        // 321456 against a fifth of the close: 270000 (54000 > 51456), 265000
        // (53000 < 56456), 400000 (80000 > 78544), 410000 (82000 < 88544).
        {"1000", 30, 320000, 30}, {"1000", 30, 270000, 30}, {"1000", 30, 265000, -1}, {"1000", 30, 400000, 30},
        {"1000", 30, 410000, -1},
    };
    for (const Case& c : cases) {
        InfoRecord r = Record(34, 2, c.segment,
                              {vxl_u8(c.hhmm[0]), vxl_u8(c.hhmm[1]), vxl_u8(c.hhmm[2]), vxl_u8(c.hhmm[3]), 0xB0,
                               0xE7, 0x04, 0x00, 5, 0, 0, 0});
        VxqMinute m;
        const bool ok = VxqReadMinute(&r, c.previousClose, &m);
        EXPECT_EQ(ok, c.minute >= 0) << c.hhmm << " segment " << c.segment << " close " << c.previousClose;
        if (ok) {
            EXPECT_EQ(m.minute, c.minute) << c.hhmm;
            EXPECT_EQ(m.value, 321456);
            EXPECT_EQ(m.volume, 5u);
        }
    }
}

TEST(QuoteClock, ReadsTheWorkedClockAndRefusesDatesThatDoNotExist)
{
    const char* good = "20261218 093012";
    InfoRecord r = Record(0x10001, 5, -1, std::vector<vxl_u8>(good, good + 15));
    VxqClock t;
    ASSERT_TRUE(VxqReadClock(&r, &t));
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 18);
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.second, 12);
    struct Case {
        const char* text;
        bool taken;
    } cases[] = {
        {"20261218-093012", false}, {"20261318 093012", false}, {"20260230 093012", false},
        {"20280229 093012", true},  {"20270229 093012", false}, {"21000229 093012", false},
        {"20000229 093012", true},  {"20261218 240000", false}, {"20261218 096000", false},
        {"20261218 093060", false}, {"20261200 093012", false}, {"19791231 235959", false},
    };
    for (const Case& c : cases) {
        const InfoRecord v = Record(0x10001, 5, -1, std::vector<vxl_u8>(c.text, c.text + 15));
        EXPECT_EQ(VxqReadClock(&v, &t) != 0, c.taken) << c.text;
    }
}

TEST(QuoteDayAndBook, ReadTheNewItemsOfTheirExchange)
{
    std::vector<vxl_u8> day = {'6', '0', '0', '2', '1', '7'};
    Put32(day, 23250); // open 23.250
    Put32(day, 12345); // lots
    Put32(day, 28700000);
    Put32(day, 52000);
    InfoRecord r = Record(529, 3, 11, day);
    VxqDay d;
    ASSERT_TRUE(VxqReadDay(&r, &d));
    EXPECT_STREQ(d.code, "600217");
    EXPECT_EQ(d.open, 23250);
    EXPECT_EQ(d.volume, 12345u);
    EXPECT_EQ(d.turnover, 28700000u);
    EXPECT_EQ(d.shares, 52000u);
    r.Number = 785; // Shenzhen's: a Shanghai code cannot belong to it
    EXPECT_FALSE(VxqReadDay(&r, &d));
    day[0] = '9'; // a Shanghai B share belongs to Shanghai's
    r = Record(529, 3, 0, day);
    EXPECT_TRUE(VxqReadDay(&r, &d));

    std::vector<vxl_u8> book = {'0', '0', '0', '1', '0', '2'};
    Put32(book, 11290);
    Put32(book, 40);
    Put32(book, 11300);
    Put32(book, 25);
    r = Record(786, 3, 0, book);
    VxqBook b;
    ASSERT_TRUE(VxqReadBook(&r, &b));
    EXPECT_EQ(b.bid, 11290);
    EXPECT_EQ(b.ask, 11300);
    EXPECT_EQ(b.bidVolume, 40u);
    EXPECT_EQ(b.askVolume, 25u);
    r.Payload[14] = 0x00; // ask 11264: below the bid
    r.Payload[15] = 0x2C;
    EXPECT_FALSE(VxqReadBook(&r, &b));
    std::memset(r.Payload + 14, 0, 4); // no ask (limit up)
    EXPECT_TRUE(VxqReadBook(&r, &b));
}

TEST(QuoteText, GbkWithoutControlBytes)
{
    // "美元中间价 7.0835 人民币" of item (4, 2): taken; with a control byte not.
    const std::vector<vxl_u8> message = {0xC3, 0xC0, 0xD4, 0xAA, 0xD6, 0xD0, 0xBC, 0xE4, 0xBC, 0xDB, 0x20, 0x37,
                                         0x2E, 0x30, 0x38, 0x33, 0x35, 0x20, 0xC8, 0xCB, 0xC3, 0xF1, 0xB1, 0xD2};
    InfoRecord r = Record(4, 2, 0, message);
    int length = 0;
    EXPECT_TRUE(VxqReadText(&r, 0, &length));
    EXPECT_EQ(length, 24);
    r.Payload[11] = 0x1B;
    EXPECT_FALSE(VxqReadText(&r, 0, &length));
    // A part of a notice may end on a lead byte; a whole message may not.
    r = Record(0x1001, 4, 0, {0x41, 0xC3, 0xC0, 0xD4});
    EXPECT_FALSE(VxqReadText(&r, 0, &length));
    EXPECT_TRUE(VxqReadText(&r, 1, &length));
    EXPECT_EQ(length, 4);
    r = Record(0x1001, 4, 0, {0xC3, 0x41, 0xC0}); // C3 41 is a character, C0 the lead byte
    EXPECT_TRUE(VxqReadText(&r, 1, &length));
}

// Worked independently (exact fractions, rounded half away from zero).
TEST(QuotePercent, ExactInThirtyTwoBitsOrOutOfRange)
{
    struct Case {
        vxl_i32 change, base;
        bool inRange;
        vxl_i32 hundredths;
    } cases[] = {
        {1, 20000, true, 1},
        {-1, 20000, true, -1},
        {1, 20001, true, 0},
        {-39, 23400, true, -17},
        {1, 3, true, 3333},
        {2, 3, true, 6667},
        {-2, 3, true, -6667},
        {214999, 1000, true, 2149990},            // "+214.999": +21499.90 %
        {2000000000, 2147483647, true, 9313},
        {-2147483647, 2147483647, true, -10000},
        {199999999, 10000, true, 199999999},
        {2147483647, 107374, true, 200000340},    // 20000.03 times: the last in range
        {2147483647, 107368, false, 0},           // 20001.1 times
        {299999, 1, false, 0},                    // previous close 0.001, last 300
        {-2147483647 - 1, 1, false, 0},
        {5, 0, false, 0},
        {5, -3, false, 0},
    };
    for (const Case& c : cases) {
        vxl_i32 out = 12345;
        EXPECT_EQ(VxqPercentHundredths(c.change, c.base, &out) != 0, c.inRange) << c.change << "/" << c.base;
        if (c.inRange) {
            EXPECT_EQ(out, c.hundredths) << c.change << "/" << c.base;
        }
    }
}

} // namespace
