// The reception monitor: update order, record counts, the error rate and
// when it is computed, the polling test and message 2258.
#include <gtest/gtest.h>

#include "setup/resource.h"
#include "setup/tavcon.h"
#include "tests/setup/setup_fakes.h"

namespace {

using Calls = std::vector<std::string>;

class MonitorTest : public ::testing::Test {
protected:
    fake::Dialog dialog;
    fake::Library library;
    fake::File file;

    void SetUp() override
    {
        tavcon::ResetSetupState();
        dialog.dropDowns.insert(IDC_REGION);
        tavcon::SetupInit(dialog, library, file);
        library.calls.clear();
    }
    void TearDown() override { tavcon::ResetSetupState(); }

    void Updates(int n)
    {
        for (int i = 0; i < n; ++i)
            tavcon::SetupTimer(tavcon::kPollTimer);
    }
};

TEST_F(MonitorTest, ReadsTheStatisticsBeforeDraining)
{
    Updates(1);
    EXPECT_EQ(library.calls, (Calls{"TestResult", "ReceiveInfo"}));
}

TEST_F(MonitorTest, WithoutPacketsOnlyTheTenthUpdateShowsARate)
{
    Updates(9);
    for (int label : {1031, 1045, 1038, 1042, 1043})
        EXPECT_EQ(dialog.text[label], "") << label;
    Updates(1);
    EXPECT_EQ(dialog.text[1038], "0%");
    EXPECT_EQ(dialog.repaints, std::vector<int>{1038});
    EXPECT_EQ(dialog.text[1031], "");
    EXPECT_EQ(dialog.text[1045], "");
}

struct RateCase {
    int32_t total, good;         // counters before the interval
    int32_t newTotal, newGood;   // counters after it
    const char* rate;
};

// The counters move between the ninth and the tenth update; the rate is
// the share of bad packets among those, rounded up to a whole percent.
TEST_F(MonitorTest, ComputesTheRateOverTheLastInterval)
{
    const RateCase cases[] = {
        {100, 80, 140, 110, "25%"}, // 40 new, 30 decoded: 100 - 3000 / 40
        {100, 80, 103, 82, "34%"},  // 3 new, 2 decoded: 100 - 200 / 3 = 100 - 66
        {0, 0, 7, 7, "0%"},
        {0, 0, 7, 0, "100%"},
    };
    for (const auto& c : cases) {
        tavcon::App.monitor = {};
        dialog.text.clear();
        library.total = c.total;
        library.good = c.good;
        Updates(9);
        library.total = c.newTotal;
        library.good = c.newGood;
        Updates(1);
        EXPECT_EQ(dialog.text[1038], c.rate) << c.newTotal << "/" << c.newGood;
        // Shown when it differs from the previous count (0 here).
        const int32_t bad = c.newTotal - c.newGood;
        EXPECT_EQ(dialog.text[1045], bad ? std::to_string(bad) : "") << c.newTotal;
        EXPECT_EQ(dialog.text[1031], std::to_string(c.newTotal));
    }
}

TEST_F(MonitorTest, KeepsTheRateWhenNoPacketsCameAndComputesEveryNinthUpdate)
{
    Updates(9);
    library.total = 40;
    library.good = 30;
    Updates(1); // the tenth
    EXPECT_EQ(dialog.text[1038], "25%");
    Updates(8); // updates 11..18: no computation
    dialog.text[1038] = "";
    library.total = 50; // ten more, none decoded, between the 18th and 19th updates
    library.good = 30;
    Updates(1); // the 19th: 10 new packets, none decoded
    EXPECT_EQ(dialog.text[1038], "100%");
    Updates(9); // the 28th: nothing new since the 27th
    EXPECT_EQ(dialog.text[1038], "100%");
    EXPECT_EQ(dialog.repaints.size(), 3u);
}

TEST_F(MonitorTest, BadPacketsChangeOnlyWithARateAndTotalsFollowEveryChange)
{
    library.total = 5;
    library.good = 2;
    Updates(1);
    EXPECT_EQ(dialog.text[1031], "5");
    EXPECT_EQ(dialog.text[1045], "");
    library.total = 8;
    Updates(1);
    EXPECT_EQ(dialog.text[1031], "8");
    Updates(8); // the tenth update computes bad = 8 - 2
    EXPECT_EQ(dialog.text[1045], "6");
}

TEST_F(MonitorTest, CountsShanghaiAndShenzhenQuotations)
{
    library.batches.push_back({fake::Record(1, 2), fake::Record(1, 2), fake::Record(1, 3), fake::Record(2, 2),
                               fake::Record(1, 4)});
    Updates(1);
    EXPECT_EQ(dialog.text[1042], "2");
    EXPECT_EQ(dialog.text[1043], "1");
    EXPECT_EQ(library.Calls("DataAcquisition"),
              (Calls{"DataAcquisition(0)", "DataAcquisition(1)", "DataAcquisition(2)", "DataAcquisition(3)",
                     "DataAcquisition(4)"}));

    library.failingIndexes = {0};
    library.batches.push_back({fake::Record(1, 3), fake::Record(1, 3)});
    Updates(1);
    EXPECT_EQ(dialog.text[1042], "2");
    EXPECT_EQ(dialog.text[1043], "2"); // index 0 failed and was skipped
}

TEST_F(MonitorTest, PollingTestRunsTimerOneWithInterruptsOff)
{
    dialog.checked[1037] = true;
    tavcon::SetupCommand(1037, tavcon::kClicked);
    EXPECT_EQ(dialog.timers, (std::map<int, int>{{1, 50}}));
    EXPECT_EQ(library.calls, Calls{"CtrlIntr(0)"});
    dialog.checked[1037] = false;
    tavcon::SetupCommand(1037, tavcon::kClicked);
    EXPECT_TRUE(dialog.timers.empty());
    EXPECT_EQ(library.calls, (Calls{"CtrlIntr(0)", "CtrlIntr(1)"}));
}

TEST_F(MonitorTest, NotificationUpdatesWithInterruptsOff)
{
    dialog.checked[1037] = true;
    tavcon::SetupCommand(1037, tavcon::kClicked);
    library.calls.clear();
    tavcon::SetupNotify();
    EXPECT_EQ(library.calls, (Calls{"CtrlIntr(0)", "TestResult", "ReceiveInfo", "CtrlIntr(1)"}));
}

TEST_F(MonitorTest, MissingExportsAreReportedAndTheUpdateGoesOn)
{
    library.missing = {"TestResult", "ReceiveInfo"};
    library.total = 9;
    Updates(1);
    ASSERT_EQ(dialog.messages.size(), 2u);
    EXPECT_EQ(dialog.messages[0].text, "动态链接库VxlRcv.dll错误！");
    EXPECT_EQ(dialog.text[1031], ""); // the counters stayed
}

// A message box runs its own message loop, in which the polling timer
// keeps ticking; those ticks must not stack further updates and messages.
TEST_F(MonitorTest, TicksDuringAMessageBoxStartNoUpdates)
{
    library.missing = {"TestResult"};
    int nested = 0;
    dialog.onMessage = [&](const fake::Message&) {
        if (nested++ < 5)
            tavcon::SetupTimer(tavcon::kPollTimer);
    };
    Updates(1);
    EXPECT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(library.Calls("ReceiveInfo").size(), 1u);
    Updates(1);
    EXPECT_EQ(dialog.messages.size(), 2u); // the next tick updates again
}

} // namespace
