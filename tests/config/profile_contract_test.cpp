// The private-profile stand-in against the cases the platform's own
// functions pass under Wine (tests/win/config runs the same table there).
#include "platform/win32_api.h"
#include "tests/config/profile_contract.h"
#include "tests/config/profile_dir.h"

#include <random>

namespace {

class ProfileStandIn : public ::testing::TestWithParam<contract::Case> {
protected:
    WindowsDirectory windows;
};

TEST_P(ProfileStandIn, BehavesAsThePlatform) { contract::RunCase(GetParam(), windows); }

INSTANTIATE_TEST_SUITE_P(Contract, ProfileStandIn, ::testing::ValuesIn(contract::kCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ProfileStandInFiles, SeveralMegabytesAndAVeryLongLine)
{
    WindowsDirectory windows;
    windows.Put(contract::BigFile());
    char rate[8];
    EXPECT_EQ(GetPrivateProfileStringA("Vexlor图文接收卡 VXL_CARD", "美元US$", "", rate, sizeof rate, "vxlrcv6.ini"), 7u);
    EXPECT_STREQ(rate, "7777777");
    EXPECT_EQ(GetPrivateProfileIntA("Vexlor图文接收卡 VXL_CARD", "口地址PORT", 736, "vxlrcv6.ini"), 480u);
}

TEST(ProfileStandInFiles, DefaultDirectoryIsUnderHome)
{
    WindowsDirectory windows; // creates, then we point HOME elsewhere
    unsetenv("VXL_WINDOWS_DIR");
    std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", windows.Path().c_str(), 1);
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v", "vxlrcv6.ini"));
    EXPECT_TRUE(std::filesystem::exists(windows.Path() / ".vxlrcv/windows/vxlrcv6.ini"));
    setenv("HOME", savedHome.c_str(), 1);
}

// Random bytes, with and without line structure: reads give the default or
// some value, writes never lose the new key; no crash, nothing out of bounds.
TEST(ProfileStandInFiles, GarbageNeverBreaksReadsOrWrites)
{
    WindowsDirectory windows;
    std::mt19937 random(1996);
    const char alphabet[] = "[]=\r\n \t;'\"\x81\xFE\x00PORTport";
    for (int round = 0; round < 300; ++round) {
        std::string bytes(random() % 3000, '\0');
        for (char& c : bytes)
            c = round % 2 ? (char)random() : alphabet[random() % (sizeof alphabet - 1)];
        windows.Put(bytes);
        char value[6];
        DWORD length = GetPrivateProfileStringA("PORT", "port", "D", value, sizeof value, "vxlrcv6.ini");
        EXPECT_LE(length, 5u);
        EXPECT_EQ(std::strlen(value), length);
        GetPrivateProfileIntA("[", "=", 7, "vxlrcv6.ini");
        ASSERT_TRUE(WritePrivateProfileStringA("Vexlor图文接收卡 VXL_CARD", "口地址Port", "480", "Vxlrcv6.ini"));
        EXPECT_EQ(GetPrivateProfileIntA("Vexlor图文接收卡 VXL_CARD", "口地址PORT", 736, "vxlrcv6.ini"), 480u);
    }
}

TEST(ProfileStandInFiles, BufferOfOneAndZero)
{
    WindowsDirectory windows;
    windows.Put("[S]\r\nk=abc\r\n");
    char value[2] = {'x', 'x'};
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", value, 1, "vxlrcv6.ini"), 0u);
    EXPECT_EQ(value[0], '\0');
    value[0] = 'x';
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", value, 0, "vxlrcv6.ini"), 0u);
    EXPECT_EQ(value[0], 'x');
}

} // namespace

// A NUL after a blank in a section name: the name read before a write must
// be the name read after it, or a written key lands in a section that the
// next read never reaches (found by the fuzzer).
TEST(ProfileStandInFiles, WriteIntoASectionWhoseNameEndsInBlanksAndANul)
{
    WindowsDirectory windows;
    windows.Put(std::string("[S\t\0\0\0]\xCB[S]\xCBS]\xCB", 15));
    ASSERT_TRUE(WritePrivateProfileStringA("S", "new", "1", "Vxlrcv6.ini"));
    EXPECT_EQ(GetPrivateProfileIntA("s", "NEW", 7, "vxlrcv6.ini"), 1u);
    windows.Put(std::string("[S]\r\nk=ab \0cd\r\n", 15));
    char value[8];
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", value, sizeof value, "vxlrcv6.ini"), 2u);
    EXPECT_STREQ(value, "ab");
}
