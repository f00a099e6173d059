// The calls each side makes to the profile functions, in order: keys,
// defaults, buffer sizes and the spelling of the file name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/profile_host.h"
#include "setup/settings_file.h"
#include "tests/config/profile_dir.h"
#include "tests/support/library_fixture.h"

namespace host {
// found by the failure messages through the type's namespace
void PrintTo(const ProfileCall& c, std::ostream* out)
{
    *out << int(c.op) << " [" << c.section << "] " << c.key << " '" << c.text << "' " << c.number << " " << c.fileName;
}
} // namespace host

namespace {

using host::ProfileCall;
using host::ProfileOp;

const std::string kCard = "Vexlor图文接收卡 VXL_CARD";
const std::string kReg = "信息类登记 REGISTER_INFO";

ProfileCall Int(const char* key, int32_t defaultValue, const char* file = "Vxlrcv6.ini")
{
    return {ProfileOp::ReadInt, kCard, key, "", defaultValue, file};
}
ProfileCall Text(const char* key, const char* defaultValue, int32_t size, const char* file = "Vxlrcv6.ini")
{
    return {ProfileOp::ReadString, kCard, key, defaultValue, size, file};
}
ProfileCall Entry(int keyNumber, const char* file)
{
    return {ProfileOp::ReadString, kReg, "信息类" + std::to_string(keyNumber), "", 6, file};
}
ProfileCall Put(const std::string& section, const std::string& key, const char* value)
{
    return {ProfileOp::Write, section, key, value, 0, "vxlrcv6.ini"};
}

class ProfileCalls : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        host::ProfileCalls() = {true, {}};
    }
    void TearDown() override
    {
        host::ProfileCalls() = {};
        LibraryTest::TearDown();
    }
    static std::vector<ProfileCall> Calls() { return host::ProfileCalls().calls; }
    WindowsDirectory windows;
};

const int kEntryOrder[] = {1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

TEST_F(ProfileCalls, InitRcvReadsInTheLibrarysOrderWithItsDefaults)
{
    InitRcv(nullptr, 2258);
    std::vector<ProfileCall> expected = {
        Int("口地址PORT", 736, "vxlrcv6.ini"), Int("中断号IRQX", 10), Int("地区号REGION", 3),
        Int("帧  码FCODE", 0), Int("杂志号MAGAZINE", 1), Int("接收方式RecvMode", 0), Int("输入信号Signal", 0),
        Int("频道号TVCHANNEL", 40), Text("美元US$", "333", 8), Text("港币HK$", "444", 8),
    };
    for (int key : kEntryOrder)
        expected.push_back(Entry(key, "Vxlrcv6.ini"));
    EXPECT_EQ(Calls(), expected);
}

TEST_F(ProfileCalls, SetupProgramReadsInItsOrderWithItsDefaults)
{
    SetupSettings settings;
    LoadSetupSettings(&settings);
    std::vector<ProfileCall> expected = {
        Int("口地址PORT", 480, "vxlrcv6.ini"),      Int("中断号IRQX", 10, "vxlrcv6.ini"),
        Int("频道号TVCHANNEL", 40, "vxlrcv6.ini"),  Int("杂志号MAGAZINE", 1, "vxlrcv6.ini"),
        Int("地区号REGION", 3, "vxlrcv6.ini"),      Text("美元US$", "333", 8, "vxlrcv6.ini"),
        Text("港币HK$", "444", 8, "vxlrcv6.ini"),   Int("帧  码FCODE", 39, "vxlrcv6.ini"),
    };
    for (int key : kEntryOrder)
        expected.push_back(Entry(key, "vxlrcv6.ini"));
    EXPECT_EQ(Calls(), expected);
}

TEST_F(ProfileCalls, SetupProgramWritesInItsOrder)
{
    SetupSettings settings;
    LoadSetupSettings(&settings);
    settings.port = 736;
    settings.irq = 5;
    settings.magazine = 7;
    settings.channel = 105;
    settings.region = 16;
    settings.frameCode = 12;
    SelectEntry(&settings, 2, true);
    host::ProfileCalls().calls.clear();
    SaveSetupSettings(&settings);
    std::vector<ProfileCall> expected = {
        Put(kCard, "口地址Port", "736"),    Put(kCard, "中断号IRQx", "5"),   Put(kCard, "杂志号Magazine", "7"),
        Put(kCard, "频道号TVChannel", "105"), Put(kCard, "地区号Region", "16"), Put(kCard, "美元US$", "333"),
        Put(kCard, "港币HK$", "444"),        Put(kCard, "帧  码FCODE", "39"),
    };
    for (int key = 1; key <= 13; ++key)
        expected.push_back(Put(kReg, "信息类" + std::to_string(key), key == 2 ? "3,1" : ""));
    EXPECT_EQ(Calls(), expected);
}

} // namespace
