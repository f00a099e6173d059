// The platform's own private-profile functions (Wine's) against the cases
// the Linux stand-in passes: the table is the reference for both.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/config/profile_contract.h"

namespace {

// vxlrcv6.ini in the Windows directory, placed and read back byte for byte.
class WindowsFiles {
public:
    WindowsFiles()
    {
        char directory[MAX_PATH];
        GetWindowsDirectoryA(directory, MAX_PATH);
        path_ = std::string(directory) + "\\vxlrcv6.ini";
    }
    void Put(std::string_view bytes)
    {
        Remove();
        FILE* file = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        Forget();
    }
    void Remove()
    {
        Forget();
        DeleteFileA(path_.c_str());
    }
    std::string Whole() const
    {
        std::string bytes;
        if (FILE* file = std::fopen(path_.c_str(), "rb")) {
            char chunk[4096];
            size_t n;
            while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
                bytes.append(chunk, n);
            std::fclose(file);
        }
        return bytes;
    }

private:
    // The platform caches profile files; (NULL, NULL, NULL) drops the cache.
    static void Forget()
    {
        for (const char* name : {"vxlrcv6.ini", "Vxlrcv6.ini", "VXLRCV6.INI"})
            WritePrivateProfileStringA(nullptr, nullptr, nullptr, name);
    }
    std::string path_;
};

class ProfilePlatform : public ::testing::TestWithParam<contract::Case> {
protected:
    WindowsFiles files;
};

TEST_P(ProfilePlatform, PassesTheContract) { contract::RunCase(GetParam(), files); }

INSTANTIATE_TEST_SUITE_P(Contract, ProfilePlatform, ::testing::ValuesIn(contract::kCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ProfilePlatformFiles, SeveralMegabytesAndAVeryLongLine)
{
    WindowsFiles files;
    files.Put(contract::BigFile());
    char rate[8];
    EXPECT_EQ(GetPrivateProfileStringA("Vexlor图文接收卡 VXL_CARD", "美元US$", "", rate, sizeof rate, "vxlrcv6.ini"), 7u);
    EXPECT_STREQ(rate, "7777777");
    EXPECT_EQ(GetPrivateProfileIntA("Vexlor图文接收卡 VXL_CARD", "口地址PORT", 736, "vxlrcv6.ini"), 480u);
}

} // namespace
