// vxlrcv6.ini between the setup program and the library: each reader's
// defaults, the setup program's writer, and what the library reads back.
// Files are written here by hand as GBK bytes with CRLF ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "receiver/config/config_reader.h"
#include "receiver/config/config_state.h"
#include "receiver/dll/library_state.h"
#include "setup/settings_file.h"
#include "tests/config/profile_dir.h"

namespace {

using namespace std::string_view_literals;

#define CARD "[Vexlor图文接收卡 VXL_CARD]\r\n"
#define REG "[信息类登记 REGISTER_INFO]\r\n"

// What the setup program writes from scratch with its defaults and nothing
// selected.
constexpr std::string_view kFreshFile =
    CARD "口地址Port=480\r\n中断号IRQx=10\r\n杂志号Magazine=1\r\n频道号TVChannel=40\r\n地区号Region=3\r\n"
         "美元US$=333\r\n港币HK$=444\r\n帧  码FCODE=39\r\n"
    REG "信息类1=\r\n信息类2=\r\n信息类3=\r\n信息类4=\r\n信息类5=\r\n信息类6=\r\n信息类7=\r\n"
        "信息类8=\r\n信息类9=\r\n信息类10=\r\n信息类11=\r\n信息类12=\r\n信息类13=\r\n"sv;

struct LibraryValues {
    int32_t port, irq, region, frameCode, magazine, receiveMode, inputSignal, channel;
    bool operator==(const LibraryValues&) const = default;
};

void PrintTo(const LibraryValues& v, std::ostream* out)
{
    *out << "port " << v.port << " irq " << v.irq << " region " << v.region << " frame " << v.frameCode
         << " magazine " << v.magazine << " mode " << v.receiveMode << " signal " << v.inputSignal << " channel "
         << v.channel;
}

// The library's settings, copied out of the packed record.
LibraryValues LibraryRead()
{
    const CardSettings& s = ConfigRoom.Settings;
    return {s.port, s.irq, s.region, s.frameCode, s.magazine, s.receiveMode, s.inputSignal, ConfigRoom.TvChannel};
}

struct ReaderCase {
    const char* name;
    std::string_view file; // data() == nullptr: no file
    LibraryValues library;
    uint16_t setupPort;
    int32_t setupMagazine, setupFrameCode;
};

const ReaderCase kReaderCases[] = {
    {"no file: each reader's defaults", {}, {736, 10, 3, 0, 1, 0, 0, 40}, 480, 1, 39},
    {"file written by the setup program, mixed-case keys",
     CARD "口地址Port=480\r\n中断号IRQx=5\r\n杂志号Magazine=7\r\n频道号TVChannel=12\r\n地区号Region=16\r\n"
          "帧  码FCODE=39\r\n接收方式RecvMode=2\r\n输入信号Signal=1\r\n"sv,
     {480, 5, 16, 39, 7, 2, 1, 12}, 480, 7, 39},
    {"port 66016 keeps its low 16 bits (480)", CARD "口地址PORT=66016\r\n"sv, {480, 10, 3, 0, 1, 0, 0, 40}, 480, 1, 39},
    {"port 768 is read as it is", CARD "口地址PORT=768\r\n"sv, {768, 10, 3, 0, 1, 0, 0, 40}, 768, 1, 39},
    {"magazine 264 keeps its low 8 bits (8)", CARD "杂志号MAGAZINE=264\r\n"sv, {736, 10, 3, 0, 8, 0, 0, 40}, 480, 8, 39},
    {"magazine 256 reads as 0", CARD "杂志号MAGAZINE=256\r\n"sv, {736, 10, 3, 0, 0, 0, 0, 40}, 480, 0, 39},
    {"magazine 257 reads as 1", CARD "杂志号MAGAZINE=257\r\n"sv, {736, 10, 3, 0, 1, 0, 0, 40}, 480, 1, 39},
    {"frame code 12 is read by both", CARD "帧  码FCODE=12\r\n"sv, {736, 10, 3, 12, 1, 0, 0, 40}, 480, 1, 12},
    {"a frame code key with one space is another key", CARD "帧 码FCODE=12\r\n"sv,
     {736, 10, 3, 0, 1, 0, 0, 40}, 480, 1, 39},
};

class ConfigReaders : public ::testing::TestWithParam<ReaderCase> {
protected:
    void SetUp() override { ResetLibraryState(); }
    WindowsDirectory windows;
};

TEST_P(ConfigReaders, ReadTheirValuesWithTheirDefaults)
{
    const ReaderCase& c = GetParam();
    if (c.file.data())
        windows.Put(c.file, "Vxlrcv6.ini");

    ReadCardConfiguration();
    EXPECT_EQ(LibraryRead(), c.library);

    SetupSettings setup;
    std::memset(&setup, 0x5A, sizeof setup);
    LoadSetupSettings(&setup);
    EXPECT_EQ(setup.port, c.setupPort);
    EXPECT_EQ(setup.irq, c.library.irq);
    EXPECT_EQ(setup.channel, c.library.channel);
    EXPECT_EQ(setup.magazine, c.setupMagazine);
    EXPECT_EQ(setup.region, c.library.region);
    EXPECT_EQ(setup.frameCode, c.setupFrameCode);
}

INSTANTIATE_TEST_SUITE_P(Files, ConfigReaders, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

class ConfigFiles : public ::testing::Test {
protected:
    void SetUp() override { ResetLibraryState(); }
    WindowsDirectory windows;
};

TEST_F(ConfigFiles, NoFileGivesTheSetupDefaultsAndNothingSelected)
{
    SetupSettings setup;
    std::memset(&setup, 0x5A, sizeof setup);
    LoadSetupSettings(&setup);
    EXPECT_STREQ(setup.usRate, "333");
    EXPECT_STREQ(setup.hkRate, "444");
    for (int key = 1; key <= kRegisterEntryCount; ++key) {
        EXPECT_STREQ(setup.entries[key - 1], "") << key;
        EXPECT_FALSE(IsEntrySelected(&setup, key)) << key;
    }
}

TEST_F(ConfigFiles, WriterFromScratchGivesTheKnownFile)
{
    SetupSettings setup;
    LoadSetupSettings(&setup); // no file: the defaults
    SaveSetupSettings(&setup);
    EXPECT_EQ(windows.Whole(), std::string(kFreshFile));
}

TEST_F(ConfigFiles, LibraryReadsWhatTheSetupProgramWrote)
{
    SetupSettings setup;
    LoadSetupSettings(&setup);
    setup.port = 736;
    setup.irq = 15;
    setup.channel = 105;
    setup.magazine = 0;
    setup.region = 20;
    std::strcpy(setup.usRate, "8.2765");
    SelectEntry(&setup, 3, true);
    SelectEntry(&setup, 13, true);
    SaveSetupSettings(&setup);

    ReadCardConfiguration();
    EXPECT_EQ(LibraryRead(), (LibraryValues{736, 15, 20, 39, 0, 0, 0, 105}));

    char entries[kRegisterEntryCount][kRegisterValueSize];
    ReadRegisterEntries(entries);
    EXPECT_STREQ(entries[2], "12,2");
    EXPECT_STREQ(entries[12], "22,2");
    EXPECT_STREQ(entries[0], "");
}

TEST_F(ConfigFiles, FrameCodeTwelveIsShownThenReplacedByThirtyNine)
{
    windows.Put(CARD "帧  码FCODE=12\r\n"sv);
    SetupSettings setup;
    LoadSetupSettings(&setup);
    EXPECT_EQ(setup.frameCode, 12);
    SaveSetupSettings(&setup);
    LoadSetupSettings(&setup);
    EXPECT_EQ(setup.frameCode, 39);
    EXPECT_NE(windows.Whole().find("帧  码FCODE=39\r\n"), std::string::npos);
}

TEST_F(ConfigFiles, ReceiveModeAndInputSignalSurviveASave)
{
    windows.Put(CARD "接收方式RecvMode=2\r\n口地址PORT=736\r\n输入信号Signal=-1\r\n"sv);
    SetupSettings setup;
    LoadSetupSettings(&setup);
    SaveSetupSettings(&setup);
    EXPECT_EQ(windows.Whole(),
              std::string(CARD "接收方式RecvMode=2\r\n口地址PORT=736\r\n输入信号Signal=-1\r\n中断号IRQx=10\r\n"
                               "杂志号Magazine=1\r\n频道号TVChannel=40\r\n地区号Region=3\r\n美元US$=333\r\n"
                               "港币HK$=444\r\n帧  码FCODE=39\r\n"
                          REG "信息类1=\r\n信息类2=\r\n信息类3=\r\n信息类4=\r\n信息类5=\r\n信息类6=\r\n"
                              "信息类7=\r\n信息类8=\r\n信息类9=\r\n信息类10=\r\n信息类11=\r\n信息类12=\r\n"
                              "信息类13=\r\n"));
    ReadCardConfiguration();
    EXPECT_EQ(LibraryRead(), (LibraryValues{736, 10, 3, 39, 1, 2, -1, 40}));
}

TEST_F(ConfigFiles, SaveKeepsTheFileAsTheSetupProgramFoundIt)
{
    // a second save of an unchanged file changes nothing
    SetupSettings setup;
    LoadSetupSettings(&setup);
    SaveSetupSettings(&setup);
    LoadSetupSettings(&setup);
    SaveSetupSettings(&setup);
    EXPECT_EQ(windows.Whole(), std::string(kFreshFile));
}

TEST_F(ConfigFiles, LongEntryValuesAreSeenAsTheirFirstFiveCharacters)
{
    windows.Put(REG "信息类1=2,1xyz\r\n信息类3=12,2,3\r\n信息类13=22,2\r\n"sv);
    char entries[kRegisterEntryCount][kRegisterValueSize];
    ReadRegisterEntries(entries);
    EXPECT_STREQ(entries[0], "2,1xy");
    EXPECT_STREQ(entries[2], "12,2,");
    EXPECT_STREQ(entries[12], "22,2");

    SetupSettings setup;
    LoadSetupSettings(&setup);
    EXPECT_FALSE(IsEntrySelected(&setup, 1));
    EXPECT_FALSE(IsEntrySelected(&setup, 3));
    EXPECT_TRUE(IsEntrySelected(&setup, 13));
    SaveSetupSettings(&setup);
    std::string file = windows.Whole();
    EXPECT_NE(file.find("信息类1=2,1xy\r\n"), std::string::npos);
    EXPECT_NE(file.find("信息类3=12,2,\r\n"), std::string::npos);
}

TEST_F(ConfigFiles, SelectionIsAWholeStringMatch)
{
    SetupSettings setup;
    LoadSetupSettings(&setup);
    std::strcpy(setup.entries[2], "18,2"); // item 18 written in decimal
    EXPECT_FALSE(IsEntrySelected(&setup, 3));
    std::strcpy(setup.entries[2], "12,2");
    EXPECT_TRUE(IsEntrySelected(&setup, 3));
    SelectEntry(&setup, 3, false);
    EXPECT_STREQ(setup.entries[2], "");
    EXPECT_FALSE(IsEntrySelected(&setup, 0));
    EXPECT_FALSE(IsEntrySelected(&setup, 14));
}

} // namespace
