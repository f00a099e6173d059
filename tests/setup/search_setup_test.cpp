// The channel search: range check, dwell and judgement, progress positions
// in single precision, status texts, taking a channel and closing.
#include <gtest/gtest.h>

#include "setup/resource.h"
#include "setup/tavcon.h"
#include "tests/setup/setup_fakes.h"

namespace {

using Calls = std::vector<std::string>;

class SearchTest : public ::testing::Test {
protected:
    fake::Dialog settings;
    fake::Dialog search;
    fake::Library library;
    fake::File file;

    void SetUp() override
    {
        tavcon::ResetSetupState();
        settings.dropDowns.insert(IDC_REGION);
        tavcon::SetupInit(settings, library, file);
        tavcon::SearchInit(search);
        library.calls.clear();
    }
    void TearDown() override { tavcon::ResetSetupState(); }

    void StartSearch(const char* from, const char* to)
    {
        search.text[1047] = from;
        search.text[1049] = to;
        tavcon::SearchCommand(search, 1055, tavcon::kClicked);
    }
    // Ticks until the search's timer stops; returns the number of ticks.
    int RunToEnd()
    {
        int ticks = 0;
        while (search.timers.count(2) && ticks < 100000) {
            tavcon::SearchTimer(search, 2);
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(SearchTest, OpensWithTheWholeBand)
{
    EXPECT_EQ(search.text[1047], "1");
    EXPECT_EQ(search.text[1049], "105");
    EXPECT_EQ(search.limit[1047], 3);
    EXPECT_EQ(search.limit[1049], 3);
    EXPECT_EQ(search.upDowns[1048].edit, 1047);
    EXPECT_EQ(search.upDowns[1050].edit, 1049);
    EXPECT_EQ(search.upDowns[1048].low, 1);
    EXPECT_EQ(search.upDowns[1050].high, 105);
}

TEST_F(SearchTest, RejectsBadRanges)
{
    const std::pair<const char*, const char*> ranges[] = {{"10", "9"}, {"0", "5"}, {"1", "106"}, {"", "5"}};
    for (auto [from, to] : ranges) {
        search.messages.clear();
        StartSearch(from, to);
        ASSERT_EQ(search.messages.size(), 1u) << from << ".." << to;
        EXPECT_EQ(search.messages[0].text, "开始或终止频道错误");
        EXPECT_EQ(search.messages[0].caption, "设置错误");
        EXPECT_EQ(search.messages[0].icon, tavcon::MessageIcon::None);
        EXPECT_TRUE(search.timers.empty());
        EXPECT_TRUE(library.calls.empty());
    }
}

// A bad range typed while a search runs: the message, and the running
// search goes on over its own channels as if nothing had been typed.
TEST_F(SearchTest, BadRangeDuringASearchLeavesItRunning)
{
    library.packetsOnChannel = {{40, 60}};
    StartSearch("40", "42");
    for (int i = 0; i < 10; ++i) // one second into the dwell on 40
        tavcon::SearchTimer(search, 2);
    const tavcon::SearchState before = tavcon::App.search;
    search.progress.clear();
    library.calls.clear();

    StartSearch("10", "9");
    ASSERT_EQ(search.messages.size(), 1u);
    EXPECT_EQ(search.messages[0].text, "开始或终止频道错误");
    EXPECT_TRUE(library.calls.empty());
    EXPECT_EQ(search.timers, (std::map<int, int>{{2, 100}}));
    EXPECT_EQ(search.text[1030], "搜索 40 频道");
    EXPECT_TRUE(search.progress.empty());
    const tavcon::SearchState& after = tavcon::App.search;
    EXPECT_EQ(after.start, 40);
    EXPECT_EQ(after.end, 42);
    EXPECT_EQ(after.current, 40);
    EXPECT_EQ(after.polls, before.polls);
    EXPECT_EQ(after.baseline, before.baseline);
    EXPECT_EQ(after.step, 25.0f);

    // 22 more ticks finish 40's dwell, then 41 and 42 get theirs.
    EXPECT_EQ(RunToEnd(), 22 + 32 + 32);
    EXPECT_EQ(library.Calls("Tuner"), (Calls{"Tuner(481,41)", "Tuner(481,42)"}));
    EXPECT_EQ(search.entries[1046], std::vector<std::string>{"40"});
    EXPECT_EQ(search.text[1030], "搜索完成");
}

TEST_F(SearchTest, StartTunesTheFirstChannelAndTakesTheBaseline)
{
    library.total = 77;
    StartSearch("7", "9");
    EXPECT_EQ(search.timers, (std::map<int, int>{{2, 100}}));
    EXPECT_EQ(library.calls, (Calls{"CtrlIntr(0)", "TestPcVersion(480,10,1,3)", "Tuner(481,7)", "TestResult"}));
    EXPECT_EQ(search.text[1030], "搜索  7 频道");
    EXPECT_EQ(tavcon::App.search.baseline, 77);
}

TEST_F(SearchTest, StatusTextRightAlignsTheChannel)
{
    StartSearch("12", "12");
    EXPECT_EQ(search.text[1030], "搜索 12 频道");
    StartSearch("105", "105");
    EXPECT_EQ(search.text[1030], "搜索105 频道");
    RunToEnd();
    EXPECT_EQ(search.text[1030], "搜索完成");
}

struct ProgressCase {
    const char* from;
    const char* to;
    std::vector<int> bar; // every position the bar is set to
};

// step = 100 / (end - start + 2) in single precision; position of channel c
// is (c - start + 1) * step truncated, raised to 1 during the search.
TEST_F(SearchTest, ProgressPositions)
{
    const ProgressCase cases[] = {
        {"105", "105", {0, 50, 50, 100, 0}},
        // step 16.666666f: 3 * step is 49.99999809 exactly, 50.0 in single precision.
        {"1", "5", {0, 16, 33, 50, 66, 83, 83, 100, 0}},
        {"40", "41", {0, 33, 66, 66, 100, 0}},
    };
    for (const auto& c : cases) {
        search.progress.clear();
        StartSearch(c.from, c.to);
        RunToEnd();
        EXPECT_EQ(search.progress[1028], c.bar) << c.from << ".." << c.to;
    }
}

TEST_F(SearchTest, WholeBandStartsAtOneAndEndsAt99)
{
    StartSearch("1", "105");
    EXPECT_EQ(search.progress[1028], (std::vector<int>{0, 1})); // raised from 0.94
    int ticks = RunToEnd();
    const auto& bar = search.progress[1028];
    ASSERT_GE(bar.size(), 3u);
    EXPECT_EQ((std::vector<int>(bar.end() - 3, bar.end())), (std::vector<int>{99, 100, 0}));
    // 99 regular channels of 32 ticks and six empty ones of 2.
    EXPECT_EQ(ticks, 99 * 32 + 6 * 2);
    EXPECT_EQ(search.waits, std::vector<int>{500});
}

TEST_F(SearchTest, DwellsThirtyOnePollsAndOneForEmptyChannels)
{
    StartSearch("57", "61");
    RunToEnd();
    // Polls between tunings.
    std::vector<int> polls;
    for (const auto& call : library.calls) {
        if (call.rfind("Tuner", 0) == 0)
            polls.push_back(0);
        else if (call == "ReceiveInfo")
            ++polls.back();
    }
    EXPECT_EQ(polls, (std::vector<int>{31, 1, 1, 1, 31}));
}

TEST_F(SearchTest, ListsChannelsWithMoreThanFiftyNewPackets)
{
    library.packetsOnChannel = {{20, 50}, {21, 51}, {22, 0}, {23, 200}};
    StartSearch("20", "23");
    RunToEnd();
    EXPECT_EQ(search.entries[1046], (std::vector<std::string>{"21", "23"}));
    EXPECT_TRUE(search.timers.empty());
}

TEST_F(SearchTest, TakingAChannelFillsTheSettingsAndCloses)
{
    library.packetsOnChannel = {{12, 60}};
    StartSearch("11", "13");
    RunToEnd();
    ASSERT_EQ(search.entries[1046], std::vector<std::string>{"12"});
    library.calls.clear();

    tavcon::SearchCommand(search, 1057, tavcon::kClicked); // nothing selected
    EXPECT_TRUE(library.calls.empty());
    tavcon::SearchCommand(search, 1046, tavcon::kListDoubleClick);
    EXPECT_TRUE(library.calls.empty());
    EXPECT_EQ(search.ended, -1);

    search.selected[1046] = 0;
    tavcon::SearchCommand(search, 1057, tavcon::kClicked);
    EXPECT_EQ(settings.text[1011], "12");
    EXPECT_EQ(tavcon::App.settings.channel, 12);
    EXPECT_EQ(library.calls,
              (Calls{"Tuner(481,12)", "CtrlIntr(1)", "TestPcVersion(480,10,1,3)", "Tuner(481,12)"}));
    EXPECT_EQ(search.ended, 1);
    EXPECT_TRUE(file.written.empty()); // stored only by the settings dialog's confirm
}

TEST_F(SearchTest, DoubleClickTakesTheSelectedChannel)
{
    search.entries[1046] = {"33"};
    search.selected[1046] = 0;
    tavcon::SearchCommand(search, 1046, tavcon::kListDoubleClick);
    EXPECT_EQ(settings.text[1011], "33");
    EXPECT_EQ(search.ended, 1);
}

TEST_F(SearchTest, ClosingRetunesTheSettingsChannel)
{
    StartSearch("1", "105");
    for (int i = 0; i < 5; ++i)
        tavcon::SearchTimer(search, 2);
    library.calls.clear();
    tavcon::SearchCommand(search, 2, tavcon::kClicked);
    EXPECT_TRUE(search.timers.empty());
    EXPECT_EQ(library.calls, (Calls{"CtrlIntr(1)", "TestPcVersion(480,10,1,3)", "Tuner(481,40)"}));
    EXPECT_EQ(search.ended, 1);

    // Opened again: the next search starts its first channel with a full dwell.
    fake::Dialog again;
    tavcon::SearchInit(again);
    again.text[1047] = "30";
    again.text[1049] = "31";
    tavcon::SearchCommand(again, 1055, tavcon::kClicked);
    library.calls.clear();
    for (int i = 0; i < 32; ++i)
        tavcon::SearchTimer(again, 2);
    EXPECT_EQ(library.Calls("ReceiveInfo").size(), 31u);
    EXPECT_EQ(library.Calls("Tuner"), Calls{"Tuner(481,31)"});
}

// With ReceiveInfo missing every dwell tick shows a message; ticks that
// arrive inside that message box must not nest further ticks.
TEST_F(SearchTest, TicksDuringAMessageBoxStartNoTicks)
{
    StartSearch("30", "31");
    library.missing = {"ReceiveInfo"};
    int nested = 0;
    settings.onMessage = [&](const fake::Message&) {
        if (nested++ < 5)
            tavcon::SearchTimer(search, 2);
    };
    tavcon::SearchTimer(search, 2);
    EXPECT_EQ(settings.messages.size(), 1u);
    EXPECT_EQ(tavcon::App.search.polls, 1);
    tavcon::SearchTimer(search, 2);
    EXPECT_EQ(settings.messages.size(), 2u);
    EXPECT_EQ(tavcon::App.search.polls, 2);
}

} // namespace
