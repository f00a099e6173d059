// InitRcv: reads vxlrcv6.ini, registers with the driver, detects the card,
// tunes, registers the selected items, and only then judges the settings.
// Runs against the virtual card at 736 (kind 202) unless a case moves it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "receiver/config/config_state.h"
#include "receiver/registry/registry.h"
#include "sim/broadcast/encoder.h"
#include "tests/config/short_record.h"
#include "tests/config/profile_dir.h"
#include "tests/support/library_fixture.h"

namespace {

using namespace std::string_view_literals;
using Items = std::vector<std::pair<uint32_t, int>>;

#define CARD "[Vexlor图文接收卡 VXL_CARD]\r\n"
#define REG "[信息类登记 REGISTER_INFO]\r\n"

Items Registered()
{
    Items items;
    for (int i = 0; i < RegistryRoom.ItemCount; ++i)
        items.emplace_back(RegistryRoom.ItemTable[i].number, RegistryRoom.ItemTable[i].infoClass);
    return items;
}

struct InitCase {
    const char* name;
    std::string_view file; // data() == nullptr: no file
    uint16_t cardBase;
    uint8_t cardKind;
    int32_t result;
    Items items;
};

void PrintTo(const InitCase& c, std::ostream* out) { *out << c.name; }

const InitCase kInitCases[] = {
    {"no file: port 736, line 10, magazine 1, nothing registered", {}, 736, 202, 202, {}},
    {"card kind 74 is the detection value", {}, 736, 74, 74, {}},
    {"card kind 4 is the detection value", {}, 736, 4, 4, {}},
    {"no card at the configured port: 0", CARD "口地址PORT=480\r\n"sv, 736, 202, 0, {}},
    {"port 480 with line 9", CARD "口地址PORT=480\r\n中断号IRQX=9\r\n"sv, 480, 202, 2, {}},
    {"port 768 is checked before line and magazine",
     CARD "口地址PORT=768\r\n中断号IRQX=9\r\n杂志号MAGAZINE=264\r\n"sv, 736, 202, 1, {}},
    {"port 66016 is accepted as 480", CARD "口地址PORT=66016\r\n"sv, 480, 202, 202, {}},
    {"magazine 264 is 8: result 3", CARD "杂志号MAGAZINE=264\r\n"sv, 736, 202, 3, {}},
    {"magazine 256 is 0: accepted", CARD "杂志号MAGAZINE=256\r\n"sv, 736, 202, 202, {}},
    {"magazine 7, the highest, is accepted", CARD "杂志号MAGAZINE=7\r\n"sv, 736, 202, 202, {}},
    {"magazine 8 is not: result 3", CARD "杂志号MAGAZINE=8\r\n"sv, 736, 202, 3, {}},
    {"every valid line", CARD "中断号IRQX=15\r\n"sv, 736, 202, 202, {}},
    {"line 0 is not valid", CARD "中断号IRQX=0\r\n"sv, 736, 202, 2, {}},
    {"only key 13 holds 22,2: item (34, 2)", REG "信息类13=22,2\r\n"sv, 736, 202, 202, {{34, 2}}},
    {"key 1 holds 2,1 and key 3 is empty", REG "信息类1=2,1\r\n信息类3=\r\n"sv, 736, 202, 202, {{2, 1}}},
    {"key 3 holding 12,2 selects (18, 2)", REG "信息类3=12,2\r\n"sv, 736, 202, 202, {{18, 2}}},
    {"key 3 holding 18,2 selects nothing", REG "信息类3=18,2\r\n"sv, 736, 202, 202, {}},
    {"a value longer than 5 characters selects nothing", REG "信息类13=22,2x\r\n信息类1=2,1  x\r\n"sv, 736, 202,
     202, {}},
    {"another key's value selects nothing", REG "信息类2=2,1\r\n"sv, 736, 202, 202, {}},
    {"every key selected: registered in the read order",
     REG "信息类1=2,1\r\n信息类2=3,1\r\n信息类3=12,2\r\n信息类4=13,2\r\n信息类5=0,2\r\n信息类6=1,2\r\n"
         "信息类7=2,2\r\n信息类8=3,2\r\n信息类9=4,2\r\n信息类10=5,2\r\n信息类11=6,2\r\n信息类12=7,2\r\n"
         "信息类13=22,2\r\n"sv,
     736, 202, 202,
     {{2, 1}, {18, 2}, {3, 1}, {19, 2}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {34, 2}}},
    {"a bad port still registers the items", CARD "口地址PORT=768\r\n" REG "信息类1=2,1\r\n"sv, 736, 202, 1,
     {{2, 1}}},
};

class InitRcvFile : public LibraryTest, public ::testing::WithParamInterface<InitCase> {
protected:
    WindowsDirectory windows;
};

TEST_P(InitRcvFile, GivesItsResultAndRegistrations)
{
    const InitCase& c = GetParam();
    card.Config().base = c.cardBase;
    card.Config().kind = c.cardKind;
    card.Reset();
    if (c.file.data())
        windows.Put(c.file);
    EXPECT_EQ(InitRcv(nullptr, 2258), c.result);
    EXPECT_EQ(Registered(), c.items);
}

INSTANTIATE_TEST_SUITE_P(Cases, InitRcvFile, ::testing::ValuesIn(kInitCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

class InitRcvTest : public LibraryTest {
protected:
    WindowsDirectory windows;
};

// A line outside the card's six never reaches the driver's hook request;
// the card is still detected, set up and tuned, and the result is 2.
TEST_F(InitRcvTest, BadLineIsNotGivenToTheDriverButEveryOtherStepRuns)
{
    card.Config().version = 3;  // a card that works with interrupts,
    card.Config().features = 2; // so detection programs its decoder
    card.Reset();
    Load(true);
    windows.Put(CARD "中断号IRQX=9\r\n杂志号MAGAZINE=5\r\n"sv);
    std::vector<uint8_t> tunerBytes;
    card.SetTunerListener([&](uint8_t byte) { tunerBytes.push_back(byte); });

    EXPECT_EQ(InitRcv(reinterpret_cast<void*>(0x1234), 3000), 2);

    EXPECT_TRUE(host::Driver().calls.empty());
    EXPECT_TRUE(card.Decoder().programmed);
    EXPECT_EQ(card.Decoder().magazine(), 5);
    EXPECT_FALSE(tunerBytes.empty()); // the channel was tuned after all
}

TEST_F(InitRcvTest, OnlyTheCardsSixLinesReachTheDriver)
{
    struct Case {
        const char* line;
        bool handedOver;
        int32_t result;
    };
    const Case cases[] = {{"5", true, 202},   {"7", true, 202},   {"10", true, 202}, {"11", true, 202},
                          {"12", true, 202},  {"15", true, 202},  {"0", false, 2},   {"1", false, 2},
                          {"2", false, 2},    {"9", false, 2},    {"14", false, 2},  {"16", false, 2},
                          {"-1", false, 2},   {"255", false, 2}};
    Load(true);
    for (const Case& c : cases) {
        host::Driver().calls.clear();
        windows.Put(std::string(CARD "中断号IRQX=") + c.line + "\r\n");
        EXPECT_EQ(InitRcv(reinterpret_cast<void*>(0x1234), 3000), c.result) << c.line;
        ASSERT_EQ(host::Driver().calls.size(), c.handedOver ? 1u : 0u) << c.line;
        if (c.handedOver) {
            EXPECT_EQ(host::Driver().calls[0].input[8], uint8_t(std::atoi(c.line))) << c.line;
        }
    }
}

// No stale success: a detection that finds no card clears the card kind of
// the one before it.
TEST_F(InitRcvTest, RepeatedCallsRereadTheFileAndKeepEarlierRegistrations)
{
    windows.Put(REG "信息类1=2,1\r\n"sv);
    EXPECT_EQ(InitRcv(nullptr, 2258), 202);
    windows.Put(CARD "口地址PORT=480\r\n" REG "信息类2=3,1\r\n"sv);
    // no card at 480 this time
    EXPECT_EQ(InitRcv(nullptr, 2258), 0);
    EXPECT_EQ(int(ConfigRoom.Settings.port), 480);
    EXPECT_EQ(Registered(), (Items{{2, 1}, {3, 1}}));
    windows.Remove();
    EXPECT_EQ(InitRcv(nullptr, 2258), 202);
    EXPECT_EQ(int(ConfigRoom.Settings.port), 736);
    EXPECT_EQ(Registered(), (Items{{2, 1}, {3, 1}}));
}

TEST_F(InitRcvTest, ACardThatGoesAwayIsNoLongerReported)
{
    EXPECT_EQ(InitRcv(nullptr, 2258), 202);
    card.Config().present = false;
    card.Reset();
    EXPECT_EQ(InitRcv(nullptr, 2258), 0);
}

TEST_F(InitRcvTest, SettingsComeFromTheFileOrTheLibraryDefaults)
{
    windows.Put(CARD "频道号TVChannel=12\r\n帧  码FCODE=12\r\n接收方式RecvMode=3\r\n输入信号Signal=4\r\n地区号Region=9\r\n"sv);
    InitRcv(nullptr, 2258);
    const CardSettings s = ConfigRoom.Settings; // packed: compare copies of the fields
    EXPECT_EQ(ConfigRoom.TvChannel, 12);
    EXPECT_EQ(int32_t(s.frameCode), 12);
    EXPECT_EQ(int32_t(s.receiveMode), 3);
    EXPECT_EQ(int32_t(s.inputSignal), 4);
    EXPECT_EQ(int32_t(s.region), 9);
    EXPECT_EQ(int32_t(s.irq), 10);
    EXPECT_EQ(int32_t(s.magazine), 1);
}

// What the configuration selects is what ReceiveInfo delivers.
TEST_F(InitRcvTest, SelectedItemsAreDeliveredOthersNot)
{
    windows.Put(REG "信息类1=2,1\r\n信息类3=18,2\r\n"sv);
    ASSERT_EQ(InitRcv(nullptr, 2258), 202);
    card.QueuePacket(ShortRecord(1, 3, 'y'));  // not selected
    card.QueuePacket(ShortRecord(2, 18, 'x')); // "18,2" is not the form that selects it
    card.QueuePacket(ShortRecord(1, 2, '6'));  // selected by "2,1"

    ASSERT_EQ(ReceiveInfo(), 1);
    InfoRecord record;
    ASSERT_EQ(DataAcquisition(0, &record), 1);
    EXPECT_EQ(uint32_t(record.Number), 2u);
    EXPECT_EQ(record.Class, 1);
    EXPECT_EQ(record.Payload[0], '6');
}

} // namespace
