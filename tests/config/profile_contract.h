// The private-profile cases that both the Linux stand-in (host suite) and
// the platform's own functions under Wine (Windows suite) must pass with the
// same bytes. Each case starts from its file (or none) as "vxlrcv6.ini" in
// the Windows directory, makes its writes, then one read, and may check the
// whole file afterwards. Expected values are the platform's; where Wine
// answered something unexpected the case says so.
#ifndef VXL_TESTS_CONFIG_PROFILE_CONTRACT_H
#define VXL_TESTS_CONFIG_PROFILE_CONTRACT_H

// include platform/win32_api.h (host) or <windows.h> before this header

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace contract {

using namespace std::string_view_literals;

enum class Read { String, Int };

struct Write {
    const char* section;
    const char* key;
    const char* value; // nullptr deletes the key (or the section when key is nullptr)
};

constexpr int kMaxWrites = 4;

struct Case {
    const char* name;
    std::string_view initial = {};   // data() == nullptr: no file before the case
    const char* writeName = "vxlrcv6.ini";
    int writeCount = 0;
    Write writes[kMaxWrites] = {};
    Read read = Read::String;
    const char* readName = "vxlrcv6.ini";
    const char* section = "Vexlor图文接收卡 VXL_CARD";
    const char* key = "口地址PORT";
    const char* defaultText = "DEF";
    int32_t defaultInt = 77;
    uint32_t size = 64;
    std::string_view text = {};      // expected buffer contents (String)
    int32_t number = 0;              // expected result (Int)
    std::string_view file = {};      // expected whole file; data() == nullptr: not checked
};

#define CARD "Vexlor图文接收卡 VXL_CARD"
#define REG "信息类登记 REGISTER_INFO"

// A file of several megabytes: one very long line, many keys, the key read last.
inline std::string BigFile()
{
    std::string bytes = "[" CARD "]\r\n美元US$=";
    bytes.append(200000, '7');
    bytes += "\r\n";
    for (int i = 0; bytes.size() < 5u * 1024 * 1024; ++i)
        bytes += "key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    bytes += "口地址PORT=480\r\n";
    return bytes;
}

inline const Case kCases[] = {
    // spellings of the file name
    {.name = "written as vxlrcv6.ini, read as Vxlrcv6.ini",
     .writeCount = 1, .writes = {{CARD, "口地址PORT", "480"}},
     .readName = "Vxlrcv6.ini", .text = "480", .file = "[" CARD "]\r\n口地址PORT=480\r\n"sv},
    {.name = "written as Vxlrcv6.ini into the existing vxlrcv6.ini, read as VXLRCV6.INI",
     .initial = "[" CARD "]\r\n口地址PORT=736\r\n"sv, .writeName = "Vxlrcv6.ini",
     .writeCount = 1, .writes = {{CARD, "中断号IRQX", "5"}},
     .readName = "VXLRCV6.INI", .key = "中断号IRQX", .text = "5",
     .file = "[" CARD "]\r\n口地址PORT=736\r\n中断号IRQX=5\r\n"sv},
    // absence
    {.name = "no file gives the default", .text = "DEF"},
    {.name = "absent key gives the default", .initial = "[" CARD "]\r\n中断号IRQX=5\r\n"sv, .text = "DEF"},
    {.name = "absent section gives the default", .initial = "[" REG "]\r\n口地址PORT=5\r\n"sv, .text = "DEF"},
    {.name = "null default reads as empty", .defaultText = nullptr, .text = ""},
    {.name = "trailing blanks of the default are dropped", .defaultText = "333  ", .text = "333"},
    {.name = "absent integer gives the default", .read = Read::Int, .defaultInt = 736, .number = 736},
    // truncation to the caller's buffer
    {.name = "value cut to 5 characters in a 6-byte buffer",
     .initial = "[" REG "]\r\n信息类3=12,2abc\r\n"sv, .section = REG, .key = "信息类3", .size = 6, .text = "12,2a"},
    {.name = "value cut to 7 characters in an 8-byte buffer",
     .initial = "[" CARD "]\r\n美元US$=12345678.9\r\n"sv, .key = "美元US$", .size = 8, .text = "1234567"},
    {.name = "default cut to the buffer too", .defaultText = "1234567890", .size = 6, .text = "12345"},
    // case-blind names
    {.name = "key written in mixed case, read in upper case",
     .writeCount = 2, .writes = {{CARD, "口地址Port", "480"}, {CARD, "频道号TVChannel", "40"}},
     .key = "频道号TVCHANNEL", .text = "40",
     .file = "[" CARD "]\r\n口地址Port=480\r\n频道号TVChannel=40\r\n"sv},
    {.name = "section matched in another case", .initial = "[vexlor图文接收卡 vxl_card]\r\n口地址port=480\r\n"sv,
     .text = "480"},
    {.name = "replacement keeps the key's place and spelling, no duplicate",
     .initial = "[" CARD "]\r\n口地址PORT=736\r\n中断号IRQX=10\r\n"sv,
     .writeCount = 2, .writes = {{CARD, "口地址Port", "480"}, {"VEXLOR图文接收卡 vxl_card", "中断号IRQx", "5"}},
     .text = "480", .file = "[" CARD "]\r\n口地址PORT=480\r\n中断号IRQX=5\r\n"sv},
    {.name = "GBK trail byte is no letter: B0 41 does not match B0 61",
     .writeCount = 1, .writes = {{CARD, "\xB0\x41KEY", "A"}},
     .key = "\xB0\x61KEY", .text = "DEF"},
    {.name = "GBK trail byte is no letter: both keys are kept",
     .writeCount = 2, .writes = {{CARD, "\xB0\x41KEY", "A"}, {CARD, "\xB0\x61key", "B"}},
     .key = "\xB0\x41key", .text = "A",
     .file = "[" CARD "]\r\n\xB0\x41KEY=A\r\n\xB0\x61key=B\r\n"sv},
    // order of new keys and sections
    {.name = "new keys go to the end of their section, new sections to the end",
     .initial = "[" CARD "]\r\n口地址Port=480\r\n"sv,
     .writeCount = 3, .writes = {{REG, "信息类1", ""}, {CARD, "中断号IRQx", "10"}, {REG, "信息类2", "3,1"}},
     .section = REG, .key = "信息类2", .text = "3,1",
     .file = "[" CARD "]\r\n口地址Port=480\r\n中断号IRQx=10\r\n[" REG "]\r\n信息类1=\r\n信息类2=3,1\r\n"sv},
    {.name = "GBK values are kept byte for byte",
     .writeCount = 1, .writes = {{CARD, "地区号REGION", "上海\xA1\xA1深圳"}},
     .key = "地区号REGION", .text = "上海\xA1\xA1深圳",
     .file = "[" CARD "]\r\n地区号REGION=上海\xA1\xA1深圳\r\n"sv},
    // empty values
    {.name = "empty value reads as empty, not as the default",
     .initial = "[" REG "]\r\n信息类1=\r\n"sv, .section = REG, .key = "信息类1", .text = ""},
    {.name = "empty value written keeps the key",
     .initial = "[" REG "]\r\n信息类1=2,1\r\n"sv, .writeCount = 1, .writes = {{REG, "信息类1", ""}},
     .section = REG, .key = "信息类1", .text = "", .file = "[" REG "]\r\n信息类1=\r\n"sv},
    {.name = "empty value reads as the integer default",
     .initial = "[" CARD "]\r\n口地址PORT=\r\n"sv, .read = Read::Int, .defaultInt = 736, .number = 736},
    // integers
    {.name = "integer with leading blanks", .initial = "[" CARD "]\r\n口地址PORT=  \t480\r\n"sv,
     .read = Read::Int, .number = 480},
    {.name = "blanks kept inside quotes are skipped by the integer read",
     .initial = "[" CARD "]\r\n口地址PORT=' 480'\r\n"sv, .read = Read::Int, .number = 480},
    {.name = "negative integer", .initial = "[" CARD "]\r\n口地址PORT=-7\r\n"sv, .read = Read::Int, .number = -7},
    {.name = "integer with plus sign", .initial = "[" CARD "]\r\n口地址PORT=+5\r\n"sv, .read = Read::Int, .number = 5},
    {.name = "integer with trailing text", .initial = "[" CARD "]\r\n口地址PORT=12abc 3\r\n"sv,
     .read = Read::Int, .number = 12},
    {.name = "text reads as 0", .initial = "[" CARD "]\r\n口地址PORT=abc\r\n"sv, .read = Read::Int, .number = 0},
    {.name = "blank after the sign ends the number", .initial = "[" CARD "]\r\n口地址PORT=- 3\r\n"sv,
     .read = Read::Int, .number = 0},
    {.name = "integer wraps modulo 2^32", .initial = "[" CARD "]\r\n口地址PORT=4294967297\r\n"sv,
     .read = Read::Int, .number = 1},
    {.name = "66016 is read whole", .initial = "[" CARD "]\r\n口地址PORT=66016\r\n"sv,
     .read = Read::Int, .number = 66016},
    // Wine reads a lower-case 0x, 0o or 0b prefix as a base (not a decimal-only reader)
    {.name = "0x prefix reads as hexadecimal", .initial = "[" CARD "]\r\n口地址PORT=0x1E0\r\n"sv,
     .read = Read::Int, .number = 480},
    {.name = "0X prefix is not a base", .initial = "[" CARD "]\r\n口地址PORT=0X1E0\r\n"sv,
     .read = Read::Int, .number = 0},
    {.name = "only the first 29 characters count",
     .initial = "[" CARD "]\r\n口地址PORT=012345678901234567890123456789012\r\n"sv,
     .read = Read::Int, .number = -1103563954},
    // layout of lines
    // Wine writes a new value without its leading blanks but with its trailing ones
    {.name = "blanks around names and values are dropped, and the line rewritten",
     .initial = "  [ " CARD " ]  \r\n  口地址PORT  =  4 8 0  \r\n\r\n"sv,
     .writeCount = 1, .writes = {{CARD, "中断号IRQx", " 10 "}},
     .text = "4 8 0", .file = "[" CARD "]\r\n口地址PORT=4 8 0\r\n中断号IRQx=10 \r\n"sv},
    {.name = "line without = is a key without value",
     .initial = "[" CARD "]\r\n口地址PORT\r\n"sv, .text = "DEF"},
    {.name = "line without = is kept when the file is rewritten",
     .initial = "[" CARD "]\r\n口地址PORT\r\n;note\r\n[broken\r\n"sv,
     .writeCount = 1, .writes = {{CARD, "中断号IRQx", "10"}},
     .key = "[broken", .text = "DEF",
     .file = "[" CARD "]\r\n口地址PORT\r\n;note\r\n[broken\r\n中断号IRQx=10\r\n"sv},
    {.name = "missing final newline", .initial = "[" CARD "]\r\n中断号IRQX=5\r\n口地址PORT=480"sv,
     .text = "480"},
    {.name = "bare LF and CR end lines too", .initial = "[" CARD "]\n中断号IRQX=5\r口地址PORT=480\n"sv,
     .writeCount = 1, .writes = {{CARD, "频道号TVChannel", "40"}}, .text = "480",
     .file = "[" CARD "]\r\n中断号IRQX=5\r\n口地址PORT=480\r\n频道号TVChannel=40\r\n"sv},
    {.name = "first of two equal keys counts and is the one replaced",
     .initial = "[" CARD "]\r\n口地址PORT=1\r\n口地址PORT=2\r\n"sv,
     .writeCount = 1, .writes = {{CARD, "口地址PORT", "3"}}, .text = "3",
     .file = "[" CARD "]\r\n口地址PORT=3\r\n口地址PORT=2\r\n"sv},
    {.name = "only the first of two equal sections counts",
     .initial = "[" CARD "]\r\n中断号IRQX=5\r\n[" CARD "]\r\n口地址PORT=480\r\n"sv, .text = "DEF"},
    {.name = "quotes around a value are dropped", .initial = "[" CARD "]\r\n美元US$='333'\r\n"sv,
     .key = "美元US$", .text = "333"},
    {.name = "binary garbage before the section",
     .initial = "\x01\x02\xFF\x80\x00=\x7F\x1A\r\n\x00\x00\r\n[" CARD "]\r\n口地址PORT=480\r\n"sv,
     .text = "480"},
    {.name = "a NUL ends the value", .initial = "[" CARD "]\r\n口地址PORT=48\x00" "0\r\n"sv, .text = "48"},
    {.name = "very long value cut to the buffer",
     .initial = "[" CARD "]\r\n口地址PORT=123456789012345678901234567890123456789012345678901234567890"
                "1234567890123456789012345678901234567890\r\n"sv,
     .size = 8, .text = "1234567"},
    // deletion
    {.name = "null value deletes the key", .initial = "[" CARD "]\r\n口地址PORT=480\r\n中断号IRQX=5\r\n"sv,
     .writeCount = 1, .writes = {{CARD, "口地址port", nullptr}}, .text = "DEF",
     .file = "[" CARD "]\r\n中断号IRQX=5\r\n"sv},
    {.name = "null key deletes the section", .initial = "[" CARD "]\r\n口地址PORT=480\r\n[" REG "]\r\n信息类1=\r\n"sv,
     .writeCount = 1, .writes = {{CARD, nullptr, nullptr}}, .text = "DEF", .file = "[" REG "]\r\n信息类1=\r\n"sv},
};

// Runs one case through the profile functions in scope (the stand-in or the
// platform's). Files gives the platform side: Put(bytes) places the case's
// file (Remove() when there is none) and Whole() reads the file back.
template <class Files>
void RunCase(const Case& c, Files& files)
{
    SCOPED_TRACE(c.name);
    if (c.initial.data())
        files.Put(c.initial);
    else
        files.Remove();
    for (int i = 0; i < c.writeCount; ++i)
        WritePrivateProfileStringA(c.writes[i].section, c.writes[i].key, c.writes[i].value, c.writeName);
    if (c.read == Read::String) {
        char buffer[256];
        std::memset(buffer, 0x5A, sizeof buffer);
        DWORD length = GetPrivateProfileStringA(c.section, c.key, c.defaultText, buffer, c.size, c.readName);
        EXPECT_EQ(length, c.text.size());
        EXPECT_EQ(std::string(buffer, std::strlen(buffer)), std::string(c.text));
    } else {
        EXPECT_EQ((int32_t)GetPrivateProfileIntA(c.section, c.key, c.defaultInt, c.readName), c.number);
    }
    if (c.file.data()) {
        EXPECT_EQ(files.Whole(), std::string(c.file));
    }
}

inline void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

#undef CARD
#undef REG

} // namespace contract

#endif
