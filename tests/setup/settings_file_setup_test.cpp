// The settings dialog with the real settings file: the setup program's
// reader and writer over the private-profile stand-in, in a private
// Windows directory.
#include <gtest/gtest.h>

#include "setup/resource.h"
#include "setup/settings_file.h"
#include "setup/tavcon.h"
#include "tests/config/profile_dir.h"
#include "tests/setup/setup_fakes.h"

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    WindowsDirectory windows;
    fake::Dialog dialog;
    fake::Library library;
    tavcon::ProfileSettingsFile file;

    void SetUp() override
    {
        tavcon::ResetSetupState();
        dialog.dropDowns.insert(IDC_REGION);
    }
    void TearDown() override { tavcon::ResetSetupState(); }
};

TEST_F(SettingsFileTest, WritesTheWholeFileInTheProgramsOrder)
{
    tavcon::SetupInit(dialog, library, file);
    EXPECT_EQ(dialog.text[1011], "40");
    EXPECT_TRUE(dialog.checked[1001]);
    fake::Dialog info;
    tavcon::InfoInit(info);
    info.checked[1059] = true;
    info.checked[1062] = true;
    tavcon::InfoCommand(info, 1, tavcon::kClicked);
    tavcon::SetupCommand(1021, tavcon::kClicked);

    EXPECT_EQ(windows.Whole(), "[Vexlor图文接收卡 VXL_CARD]\r\n"
                               "口地址Port=480\r\n"
                               "中断号IRQx=10\r\n"
                               "杂志号Magazine=1\r\n"
                               "频道号TVChannel=40\r\n"
                               "地区号Region=3\r\n"
                               "美元US$=333\r\n"
                               "港币HK$=444\r\n"
                               "帧  码FCODE=39\r\n"
                               "[信息类登记 REGISTER_INFO]\r\n"
                               "信息类1=2,1\r\n"
                               "信息类2=\r\n"
                               "信息类3=12,2\r\n"
                               "信息类4=\r\n"
                               "信息类5=\r\n"
                               "信息类6=\r\n"
                               "信息类7=\r\n"
                               "信息类8=\r\n"
                               "信息类9=\r\n"
                               "信息类10=\r\n"
                               "信息类11=\r\n"
                               "信息类12=\r\n"
                               "信息类13=22,2\r\n");
}

TEST_F(SettingsFileTest, KeepsWhatItDoesNotOwnAndCutsLongEntries)
{
    windows.Put("[Vexlor图文接收卡 VXL_CARD]\r\n"
                "口地址PORT=736\r\n"
                "帧  码FCODE=12\r\n"
                "接收方式RecvMode=1\r\n"
                "输入信号Signal=2\r\n"
                "[信息类登记 REGISTER_INFO]\r\n"
                "信息类13=22,2,7\r\n");
    tavcon::SetupInit(dialog, library, file);
    EXPECT_EQ(dialog.text[1035], "12");
    EXPECT_TRUE(dialog.checked[1002]);
    tavcon::SetupCommand(1021, tavcon::kClicked);
    const std::string written = windows.Whole();
    EXPECT_NE(written.find("接收方式RecvMode=1\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("输入信号Signal=2\r\n"), std::string::npos);
    EXPECT_NE(written.find("帧  码FCODE=39\r\n"), std::string::npos);
    EXPECT_NE(written.find("信息类13=22,2,\r\n"), std::string::npos); // the 5 characters read
    EXPECT_NE(written.find("=736\r\n"), std::string::npos); // the key keeps its stored spelling
}

// A directory where the file should be: nothing can be written, confirm
// says so and the dialog stays open; once the way is clear it stores.
TEST_F(SettingsFileTest, ADirectoryInPlaceOfTheFileIsReported)
{
    std::filesystem::create_directory(windows.Path() / "vxlrcv6.ini");
    tavcon::SetupInit(dialog, library, file);
    EXPECT_EQ(dialog.text[1011], "40"); // read as no file: the defaults
    tavcon::SetupCommand(1021, tavcon::kClicked);
    ASSERT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(dialog.messages[0].text, "配置文件vxlrcv6.ini无法写入！");
    EXPECT_EQ(dialog.messages[0].caption, "参数设置错误");
    EXPECT_EQ(dialog.ended, -1);
    EXPECT_TRUE(std::filesystem::is_empty(windows.Path() / "vxlrcv6.ini"));

    std::filesystem::remove(windows.Path() / "vxlrcv6.ini");
    tavcon::SetupCommand(1021, tavcon::kClicked);
    EXPECT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(dialog.ended, 1);
    EXPECT_NE(windows.Whole().find("频道号TVChannel=40\r\n"), std::string::npos) << windows.Whole();
}

} // namespace
