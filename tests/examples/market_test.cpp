// The quote terminal's market (examples/terminal/market.h) on worked
// records: a row that makes and updates a stock, a halted row, and the
// hold of what a single record says until a second one agrees.
#include "terminal/market.h"

#include "quote_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using terminal::g_market;

// A quotation row of item (2, 1): code, 8-byte GBK name, previous close,
// last, high, low (thousandths of the currency unit, little-endian).
InfoRecord Row(const char* code, const char* name, vxl_u32 close, vxl_u32 last, vxl_u32 high, vxl_u32 low)
{
    std::vector<vxl_u8> p(code, code + 6);
    p.insert(p.end(), name, name + 8);
    for (vxl_u32 v : {close, last, high, low})
        Put32(p, v);
    return Record(2, 1, 11, p);
}

// The classic carousel's worked row (docs/broadcast.md): 600217 翠汀药业,
// previous close 23.400, last 23.361, high 23.617, low 23.199.
const char kName[] = "\xB4\xE4\xCD\xA1\xD2\xA9\xD2\xB5";   // 翠汀药业
const char kOtherName[] = "\xE4\xF4\xDC\xA4\xD6\xC3\xD2\xB5"; // 漪埭置业
InfoRecord WorkedRow() { return Row("600217", kName, 23400, 23361, 23617, 23199); }

// What the hooks were told.
struct Told {
    int quotations, moved, lastStock, renumbered, messages;
} g_told;
void OnQuotation(int stock, bool moved)
{
    ++g_told.quotations;
    g_told.moved += moved;
    g_told.lastStock = stock;
}
void OnRenumbered() { ++g_told.renumbered; }
void OnMessages() { ++g_told.messages; }
constexpr terminal::MarketEvents kEvents = {OnRenumbered, OnQuotation, nullptr, nullptr, nullptr,
                                            OnMessages,   nullptr,     nullptr, nullptr};

class TerminalMarket : public ::testing::Test {
protected:
    void SetUp() override
    {
        terminal::ResetMarket();
        g_told = {};
    }
    void Take(const InfoRecord& r, vxl_u32 now = 1000) { terminal::TakeRecord(r, now, kEvents); }
};

TEST_F(TerminalMarket, ANewCodeGetsItsRowOnTheSecondAgreeingRow)
{
    Take(WorkedRow());
    EXPECT_EQ(g_market.stockCount, 0);
    EXPECT_EQ(g_market.counters.held, 1);
    EXPECT_EQ(g_told.quotations, 0);
    Take(WorkedRow());
    ASSERT_EQ(g_market.stockCount, 1);
    EXPECT_EQ(g_market.counters.held, 1);
    EXPECT_EQ(g_told.renumbered, 1);
    const terminal::Stock& s = g_market.stocks[0];
    EXPECT_EQ(s.market, VXQ_SHANGHAI_A);
    EXPECT_STREQ(s.code, "600217");
    EXPECT_STREQ(s.name, kName);
    EXPECT_EQ(s.previousClose, 23400);
    EXPECT_EQ(s.last, 23361);
    EXPECT_EQ(s.high, 23617);
    EXPECT_EQ(s.low, 23199);
    EXPECT_FALSE(s.halted);
    EXPECT_EQ(terminal::FindStock(VXQ_SHANGHAI_A, "600217"), 0);
}

// Rows after the stock has its row: what each changes, and whether the
// screen is told that a shown value moved.
TEST_F(TerminalMarket, ARowUpdatesItsStock)
{
    struct Case {
        const char* what;
        InfoRecord row;
        vxl_i32 last, high, low;
        bool halted, moved;
    };
    const Case cases[] = {
        {"the same row again", WorkedRow(), 23361, 23617, 23199, false, false},
        {"a new last price", Row("600217", kName, 23400, 23500, 23617, 23199), 23500, 23617, 23199, false, true},
        {"a new high", Row("600217", kName, 23400, 23700, 23700, 23199), 23700, 23700, 23199, false, true},
        {"halted: last, high and low 0", Row("600217", kName, 23400, 0, 0, 0), 0, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        terminal::ResetMarket();
        Take(WorkedRow());
        Take(WorkedRow());
        ASSERT_EQ(g_market.stockCount, 1);
        g_told = {};
        Take(c.row);
        const terminal::Stock& s = g_market.stocks[0];
        EXPECT_EQ(s.last, c.last);
        EXPECT_EQ(s.high, c.high);
        EXPECT_EQ(s.low, c.low);
        EXPECT_EQ(s.previousClose, 23400);
        EXPECT_EQ(s.halted, c.halted);
        EXPECT_EQ(g_told.quotations, 1);
        EXPECT_EQ(g_told.moved, c.moved ? 1 : 0);
        EXPECT_EQ(g_market.counters.held, 1); // the first row only
    }
}

TEST_F(TerminalMarket, AnotherNameWaitsForASecondRowWithIt)
{
    Take(WorkedRow());
    Take(WorkedRow());
    Take(Row("600217", kOtherName, 23400, 23361, 23617, 23199));
    EXPECT_STREQ(g_market.stocks[0].name, kName);
    EXPECT_EQ(g_market.counters.held, 2);
    // The original name again drops the other one; then twice the other.
    Take(WorkedRow());
    EXPECT_STREQ(g_market.stocks[0].name, kName);
    Take(Row("600217", kOtherName, 23400, 23361, 23617, 23199));
    Take(Row("600217", kOtherName, 23400, 23361, 23617, 23199));
    EXPECT_STREQ(g_market.stocks[0].name, kOtherName);
    EXPECT_EQ(g_market.counters.held, 3);
}

TEST_F(TerminalMarket, ANewCodesSecondRowWithAnotherNameWaitsAgain)
{
    Take(WorkedRow());
    Take(Row("600217", kOtherName, 23400, 23361, 23617, 23199));
    EXPECT_EQ(g_market.stockCount, 0);
    Take(Row("600217", kOtherName, 23400, 23361, 23617, 23199));
    ASSERT_EQ(g_market.stockCount, 1);
    EXPECT_STREQ(g_market.stocks[0].name, kOtherName);
}

// The trading day's worked day record of 600015 (docs/broadcast.md)
// confirms the code its row brought once: the row is made from that row.
TEST_F(TerminalMarket, ADayRecordConfirmsACodeSeenOnce)
{
    Take(Row("600015", kOtherName, 11170, 11350, 11350, 11040));
    EXPECT_EQ(g_market.stockCount, 0);
    Take(Record(529, 3, 1, {0x36, 0x30, 0x30, 0x30, 0x31, 0x35, 0x20, 0x2B, 0x00, 0x00, 0x01,
                            0x04, 0x00, 0x00, 0x8F, 0x6E, 0x11, 0x00, 0x91, 0x27, 0x00, 0x00}));
    ASSERT_EQ(g_market.stockCount, 1);
    const terminal::Stock& s = g_market.stocks[0];
    EXPECT_STREQ(s.code, "600015");
    EXPECT_EQ(s.last, 11350);
    EXPECT_TRUE(s.hasDay);
    EXPECT_EQ(s.open, 0x2B20); // 11.040
}

// A short message (item 5, class 2) is listed when its text comes twice,
// with the time ("--:--:--" before the clock) and its kind.
TEST_F(TerminalMarket, AShortMessageIsListedOnItsSecondComing)
{
    const char text[] = "ABC";
    const InfoRecord r = Record(5, 2, 0, std::vector<vxl_u8>(text, text + 3));
    Take(r);
    EXPECT_EQ(g_told.messages, 0);
    EXPECT_EQ(g_market.counters.held, 1);
    Take(r);
    EXPECT_EQ(g_told.messages, 1);
    int listed = 0;
    for (const terminal::Message& m : g_market.messages)
        if (m.inUse && m.text[0]) {
            ++listed;
            EXPECT_STREQ(m.text, "--:--:--  短讯 ABC");
        }
    EXPECT_EQ(listed, 1);
    Take(r); // the same text as shown: nothing changes
    EXPECT_EQ(g_told.messages, 1);
    EXPECT_EQ(g_market.counters.held, 1);
}

} // namespace
