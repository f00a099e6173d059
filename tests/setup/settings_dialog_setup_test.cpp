// The settings dialog's rules: start-up, loading, edits, commands, confirm
// and destruction, against a fake dialog, library and settings file.
#include <gtest/gtest.h>

#include <cstring>

#include "setup/resource.h"
#include "setup/tavcon.h"
#include "tests/setup/setup_fakes.h"

namespace {

using Calls = std::vector<std::string>;

class SettingsDialogTest : public ::testing::Test {
protected:
    fake::Dialog dialog;
    fake::Library library;
    fake::File file;

    void SetUp() override
    {
        tavcon::ResetSetupState();
        dialog.dropDowns.insert(IDC_REGION);
    }
    void TearDown() override { tavcon::ResetSetupState(); }

    void Start() { tavcon::SetupInit(dialog, library, file); }
    void Type(int control, const char* text)
    {
        dialog.text[control] = text;
        tavcon::SetupCommand(control, tavcon::kEditChanged);
    }
    void Click(int control) { tavcon::SetupCommand(control, tavcon::kClicked); }
    std::vector<int> CheckedOf(std::initializer_list<int> controls)
    {
        std::vector<int> on;
        for (int c : controls)
            if (dialog.checked[c])
                on.push_back(c);
        return on;
    }
};

constexpr std::initializer_list<int> kPortButtons = {1001, 1002};
constexpr std::initializer_list<int> kIrqButtons = {1003, 1004, 1005, 1006, 1007, 1008};

TEST_F(SettingsDialogTest, StartsWithTheSetupDefaultsWithoutAFile)
{
    Start();
    EXPECT_EQ(library.loaded, "Tavcon6.dll");
    EXPECT_EQ(CheckedOf(kPortButtons), std::vector<int>{1001});
    EXPECT_EQ(CheckedOf(kIrqButtons), std::vector<int>{1005});
    EXPECT_EQ(dialog.text[1011], "40");
    EXPECT_EQ(dialog.text[1012], "1");
    EXPECT_EQ(dialog.selected[1013], 3);
    EXPECT_EQ(dialog.entries[1013][3], "3  北京");
    EXPECT_EQ(dialog.text[1033], "333");
    EXPECT_EQ(dialog.text[1034], "444");
    EXPECT_EQ(dialog.text[1035], "39");
    EXPECT_EQ(dialog.text[1027], "4a"); // card kind 74
    for (int label : {1031, 1045, 1038, 1042, 1043})
        EXPECT_EQ(dialog.text.at(label), "") << label;
    EXPECT_FALSE(dialog.checked.at(1037));
    EXPECT_TRUE(dialog.messages.empty());
    EXPECT_EQ(dialog.quit, -1);

    // The magazine edit of loading applies the magazine before the region
    // is loaded; the channel is tuned only after detection.
    EXPECT_EQ(library.calls, (Calls{"TestPcVersion(480,10,1,0)", "RegisterWindow(2258,10)",
                                    "TestPcVersion(480,10,1,3)", "Tuner(481,40)", "RegisterInfo(2,1)",
                                    "RegisterInfo(3,1)", "RegisterInfo(18,2)", "RegisterInfo(19,2)"}));
    EXPECT_EQ(tavcon::App.tunerPort, 481);
    EXPECT_EQ(tavcon::App.message, 2258u);
}

TEST_F(SettingsDialogTest, SetsUpTheControls)
{
    Start();
    EXPECT_EQ(dialog.limit[1011], 3);
    EXPECT_EQ(dialog.limit[1012], 1);
    EXPECT_EQ(dialog.limit[1033], 6);
    EXPECT_EQ(dialog.limit[1034], 6);
    EXPECT_EQ(dialog.upDowns[1019].edit, 1011);
    EXPECT_EQ(dialog.upDowns[1019].low, 1);
    EXPECT_EQ(dialog.upDowns[1019].high, 105);
    EXPECT_EQ(dialog.upDowns[1020].edit, 1012);
    EXPECT_EQ(dialog.upDowns[1020].low, 0);
    EXPECT_EQ(dialog.upDowns[1020].high, 7);
    EXPECT_EQ(dialog.entries[1013],
              (std::vector<std::string>{"0  通用", "1  有线台", "2  安徽", "3  北京", "4  甘肃", "5  广东",
                                        "6  河北", "7  黑龙江", "8  河南", "9  江西", "10 吉林市", "11 辽宁",
                                        "12 山东", "13 上海", "14 四川", "15 石家庄", "16 天津"}));
}

TEST_F(SettingsDialogTest, StartsWithStoredOddValues)
{
    file.stored.port = 768;
    file.stored.irq = 9;
    file.stored.region = 18;
    file.stored.channel = 0;
    Start();

    EXPECT_EQ(CheckedOf(kPortButtons), std::vector<int>{1002});
    EXPECT_EQ(CheckedOf(kIrqButtons), std::vector<int>{1008});
    EXPECT_EQ(+tavcon::App.settings.port, 768);
    EXPECT_EQ(+tavcon::App.settings.irq, 9);
    EXPECT_EQ(dialog.selected[1013], -1);
    ASSERT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(dialog.messages[0].text, "频道号超出范围！");
    EXPECT_EQ(dialog.messages[0].caption, "参数设置错误");
    EXPECT_EQ(dialog.messages[0].icon, tavcon::MessageIcon::None);
    EXPECT_EQ(dialog.focus, 1011);
    EXPECT_TRUE(library.Calls("Tuner").empty());
    EXPECT_EQ(library.Calls("RegisterWindow"), Calls{"RegisterWindow(2258,9)"});
    EXPECT_EQ(library.Calls("TestPcVersion").back(), "TestPcVersion(768,9,1,18)");

    // Confirm fails on the channel until a valid one is typed; then it
    // stores line 9 again and region 0 (no entry selected).
    Click(1021);
    EXPECT_EQ(dialog.messages.size(), 2u);
    EXPECT_TRUE(file.written.empty());
    EXPECT_EQ(dialog.ended, -1);
    Type(1011, "12");
    EXPECT_EQ(library.calls.back(), "Tuner(769,12)");
    Click(1021);
    ASSERT_EQ(file.written.size(), 1u);
    EXPECT_EQ(file.written[0].port, 768);
    EXPECT_EQ(file.written[0].irq, 9);
    EXPECT_EQ(file.written[0].channel, 12);
    EXPECT_EQ(file.written[0].region, 0);
    EXPECT_EQ(dialog.ended, 1);
}

TEST_F(SettingsDialogTest, StoredMagazineKeepsItsLowByteAndIsReported)
{
    file.stored.magazine = 264;
    Start();
    EXPECT_EQ(dialog.text[1012], "8");
    ASSERT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(dialog.messages[0].text, "杂志号超出范围！");
    EXPECT_EQ(dialog.focus, 1012);
    EXPECT_EQ(+tavcon::App.settings.magazine, 8);
}

struct ChannelCase {
    const char* typed;
    const char* tuned; // expected Tuner call, or "" for none
    int32_t channel;   // channel number afterwards
    bool message;
};

TEST_F(SettingsDialogTest, ChannelEditTunesValidChannelsAndKeepsThePreviousOne)
{
    Start();
    const ChannelCase cases[] = {
        {"", "", 40, true},        {"1", "Tuner(481,1)", 1, false},    {"12", "Tuner(481,12)", 12, false},
        {"", "", 12, true},        {"0", "", 12, true},                {"106", "", 12, true},
        {"105", "Tuner(481,105)", 105, false}, {"007", "Tuner(481,7)", 7, false},
    };
    for (const auto& c : cases) {
        library.calls.clear();
        dialog.messages.clear();
        Type(1011, c.typed);
        EXPECT_EQ(library.calls, c.tuned[0] ? Calls{c.tuned} : Calls{}) << c.typed;
        EXPECT_EQ(tavcon::App.settings.channel, c.channel) << c.typed;
        EXPECT_EQ(dialog.messages.size(), c.message ? 1u : 0u) << c.typed;
        EXPECT_EQ(dialog.text[1011], c.typed); // the field keeps the text
    }
}

TEST_F(SettingsDialogTest, MagazineEditAppliesValidMagazines)
{
    Start();
    struct {
        const char* typed;
        int32_t magazine;
        bool applied;
    } const cases[] = {{"7", 7, true}, {"8", 7, false}, {"", 0, true}, {"9", 0, false}, {"3", 3, true}};
    for (const auto& c : cases) {
        library.calls.clear();
        dialog.messages.clear();
        Type(1012, c.typed);
        EXPECT_EQ(+tavcon::App.settings.magazine, c.magazine) << c.typed;
        if (c.applied) {
            EXPECT_EQ(library.calls, Calls{"TestPcVersion(480,10," + std::to_string(c.magazine) + ",3)"});
            EXPECT_TRUE(dialog.messages.empty());
        } else {
            EXPECT_TRUE(library.calls.empty());
            ASSERT_EQ(dialog.messages.size(), 1u);
            EXPECT_EQ(dialog.messages[0].text, "杂志号超出范围！");
            EXPECT_EQ(dialog.messages[0].caption, "参数设置错误");
        }
    }
}

struct ConfirmCase {
    const char* channel;
    const char* magazine;
    const char* region; // shown text of the drop-down list; nullptr: entry 13
    const char* message;
    int focus;
};

TEST_F(SettingsDialogTest, ConfirmValidatesChannelThenMagazineThenRegion)
{
    const ConfirmCase cases[] = {
        {"0", "8", "25 x", "频道号超出范围！", 1011},
        {"1234", "1", nullptr, "频道号超出范围！", 1011}, // first 3 characters: 123
        {"41", "8", "25 x", "杂志号超出范围！", 1012},
        {"41", "12", nullptr, "杂志号超出范围！", 1012},  // two characters read: 12
        {"41", "1", "25 x", "地区号超出范围！", 1013},
        {"41", "1", "20 x", nullptr, 0},                 // up to 20 passes
        {"41", "-1", nullptr, "杂志号超出范围！", 1012},
    };
    for (const auto& c : cases) {
        tavcon::ResetSetupState();
        file = fake::File();
        dialog = fake::Dialog();
        dialog.dropDowns.insert(IDC_REGION);
        Start();
        dialog.text[1011] = c.channel;
        dialog.text[1012] = c.magazine;
        if (c.region)
            dialog.shownText[1013] = c.region;
        dialog.selected[1013] = 13;
        Click(1021);
        if (c.message) {
            ASSERT_EQ(dialog.messages.size(), 1u) << c.channel << " " << c.magazine;
            EXPECT_EQ(dialog.messages[0].text, c.message);
            EXPECT_EQ(dialog.focus, c.focus);
            EXPECT_EQ(dialog.messages[0].caption, "参数设置错误");
            EXPECT_EQ(dialog.messages[0].icon, tavcon::MessageIcon::None);
            EXPECT_TRUE(file.written.empty());
            EXPECT_EQ(dialog.ended, -1);
        } else {
            EXPECT_TRUE(dialog.messages.empty());
            ASSERT_EQ(file.written.size(), 1u);
            EXPECT_EQ(dialog.ended, 1);
        }
    }
}

// A file the platform refuses to write: the message, and the dialog stays
// open; a later confirm that succeeds ends it.
TEST_F(SettingsDialogTest, ConfirmReportsAFileThatCannotBeWritten)
{
    Start();
    file.writable = false;
    Click(1021);
    ASSERT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(dialog.messages[0].text, "配置文件vxlrcv6.ini无法写入！");
    EXPECT_EQ(dialog.messages[0].caption, "参数设置错误");
    EXPECT_EQ(dialog.messages[0].icon, tavcon::MessageIcon::None);
    EXPECT_EQ(file.written.size(), 1u);
    EXPECT_EQ(dialog.ended, -1);
    EXPECT_EQ(dialog.quit, -1);

    file.writable = true;
    Click(1021);
    EXPECT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(file.written.size(), 2u);
    EXPECT_EQ(dialog.ended, 1);
}

TEST_F(SettingsDialogTest, ConfirmKeepsTheValuesReadEvenWhenItFails)
{
    Start();
    library.calls.clear();
    dialog.text[1011] = "77";
    dialog.text[1012] = "9";
    Click(1021);
    EXPECT_EQ(tavcon::App.settings.channel, 77);
    EXPECT_EQ(+tavcon::App.settings.magazine, 9);
    EXPECT_TRUE(library.calls.empty()); // nothing applied to the card
}

TEST_F(SettingsDialogTest, ConfirmWritesEverySettingAndTheFixedFrameCode)
{
    file.stored.frameCode = 12;
    std::strcpy(file.stored.entries[0], "2,1");
    std::strcpy(file.stored.entries[12], "22,2");
    Start();
    EXPECT_EQ(dialog.text[1035], "12");
    Click(1002);
    Click(1006);
    Type(1011, "12");
    Type(1012, "5");
    dialog.selected[1013] = 13;
    tavcon::SetupCommand(1013, tavcon::kListChosen);
    dialog.text[1033] = "7.8912";
    dialog.text[1034] = "123456789"; // more than a typed field can hold: 7 are read
    Click(1021);

    ASSERT_EQ(file.written.size(), 1u);
    const auto& w = file.written[0];
    EXPECT_EQ(w.port, 736);
    EXPECT_EQ(w.irq, 11);
    EXPECT_EQ(w.magazine, 5);
    EXPECT_EQ(w.channel, 12);
    EXPECT_EQ(w.region, 13);
    EXPECT_STREQ(w.usRate, "7.8912");
    EXPECT_STREQ(w.hkRate, "1234567");
    EXPECT_EQ(w.frameCode, 39);
    EXPECT_STREQ(w.entries[0], "2,1");
    EXPECT_STREQ(w.entries[12], "22,2");
    for (int i = 1; i < 12; ++i)
        EXPECT_STREQ(w.entries[i], "") << i;
    EXPECT_EQ(dialog.ended, 1);
}

TEST_F(SettingsDialogTest, PortChangeRegistersDetectsAndShowsTheVersion)
{
    Start();
    library.calls.clear();
    library.kindCode = 202;
    Click(1002);
    EXPECT_EQ(library.calls, (Calls{"RegisterWindow(2258,10)", "TestPcVersion(736,10,1,3)"}));
    EXPECT_EQ(dialog.text[1027], "ca");
    library.calls.clear();
    Click(1002); // again: the same registration and detection
    EXPECT_EQ(library.calls, (Calls{"RegisterWindow(2258,10)", "TestPcVersion(736,10,1,3)"}));
    library.calls.clear();
    Type(1011, "41");
    EXPECT_EQ(library.calls, Calls{"Tuner(737,41)"});
}

TEST_F(SettingsDialogTest, InterruptChangeRestoresRegistersAndDetects)
{
    Start();
    const std::pair<int, int> lines[] = {{1003, 5}, {1004, 7}, {1005, 10}, {1006, 11}, {1007, 12}, {1008, 15}};
    for (auto [button, line] : lines) {
        library.calls.clear();
        dialog.text[1027] = "";
        Click(button);
        EXPECT_EQ(library.calls, (Calls{"RestoreIRQx", "RegisterWindow(2258," + std::to_string(line) + ")",
                                        "TestPcVersion(480," + std::to_string(line) + ",1,3)"}));
        EXPECT_EQ(dialog.text[1027], ""); // not refreshed
    }
}

TEST_F(SettingsDialogTest, RegionChangeAppliesTheSelectedIndex)
{
    Start();
    library.calls.clear();
    dialog.selected[1013] = 16;
    tavcon::SetupCommand(1013, tavcon::kListChosen);
    EXPECT_EQ(library.calls, Calls{"TestPcVersion(480,10,1,16)"});
}

TEST_F(SettingsDialogTest, RestoreReloadsTheFileAndDiscardsEdits)
{
    std::strcpy(file.stored.entries[1], "3,1");
    Start();
    Type(1011, "12");
    std::strcpy(tavcon::App.settings.entries[1], "");
    file.stored.irq = 7;
    library.calls.clear();
    Click(1016);
    EXPECT_EQ(dialog.text[1011], "40");
    EXPECT_EQ(tavcon::App.settings.channel, 40);
    EXPECT_STREQ(tavcon::App.settings.entries[1], "3,1");
    EXPECT_EQ(CheckedOf(kIrqButtons), std::vector<int>{1004});
    EXPECT_EQ(library.calls, (Calls{"Tuner(481,40)", "TestPcVersion(480,7,1,3)", "RestoreIRQx",
                                    "RegisterWindow(2258,7)", "TestPcVersion(480,7,1,3)"}));
}

TEST_F(SettingsDialogTest, CancelEndsWithoutStoringAndTheCloseBoxDoesNothing)
{
    Start();
    Click(2); // the close box's cancel command
    EXPECT_EQ(dialog.ended, -1);
    Click(1022);
    EXPECT_EQ(dialog.ended, 0);
    EXPECT_TRUE(file.written.empty());
}

TEST_F(SettingsDialogTest, OpensTheModalDialogs)
{
    Start();
    Click(1036);
    Click(1039);
    EXPECT_EQ(dialog.modals, (std::vector<std::string>{"IDD_REGISTERINFO", "IDD_SEARCH"}));
}

TEST_F(SettingsDialogTest, DestructionIdlesTheCardAndQuits)
{
    Start();
    library.calls.clear();
    tavcon::SetupDestroy();
    EXPECT_EQ(library.calls, Calls{"RetrieveCard"});
    EXPECT_EQ(dialog.quit, 0);
}

TEST_F(SettingsDialogTest, MissingLibraryEndsTheProgram)
{
    library.loadable = false;
    Start();
    ASSERT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(dialog.messages[0].text, "动态链接库Tavcon6.dll没有安装");
    EXPECT_EQ(dialog.messages[0].caption, "错误");
    EXPECT_EQ(dialog.messages[0].icon, tavcon::MessageIcon::Error);
    EXPECT_EQ(dialog.quit, 0);
    EXPECT_TRUE(library.calls.empty());
}

TEST_F(SettingsDialogTest, MissingExportIsReportedAndSkipped)
{
    library.missing = {"Tuner"};
    Start();
    ASSERT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(dialog.messages[0].text, "动态链接库VxlRcv.dll错误！");
    EXPECT_EQ(dialog.messages[0].caption, "错误");
    EXPECT_EQ(dialog.messages[0].icon, tavcon::MessageIcon::Error);
    EXPECT_EQ(library.Calls("RegisterInfo").size(), 4u); // start-up goes on
    EXPECT_EQ(dialog.text[1027], "4a");
    EXPECT_EQ(dialog.quit, -1);
}

TEST_F(SettingsDialogTest, MissingCtrlIntrEndsTheProgram)
{
    library.missing = {"CtrlIntr"};
    Start();
    ASSERT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(dialog.messages[0].text, "动态链接库VxlRcv.dll错误！");
    EXPECT_EQ(dialog.quit, 0);
}

TEST_F(SettingsDialogTest, MissingRetrieveCardIsReportedBeforeQuitting)
{
    library.missing = {"RetrieveCard"};
    Start();
    tavcon::SetupDestroy();
    ASSERT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(dialog.messages[0].text, "动态链接库VxlRcv.dll错误！");
    EXPECT_EQ(dialog.quit, 0);
}

TEST_F(SettingsDialogTest, MessageTextsAreGbk)
{
    // 频 C6 B5, 道 B5 C0, 号 BA C5 in code page 936.
    Start();
    Type(1011, "0");
    const std::string& text = dialog.messages.at(0).text;
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(text.substr(0, 6), std::string("\xC6\xB5\xB5\xC0\xBA\xC5"));
}

} // namespace
