// InitRcv of the shipped VxlRcv.dll under Wine: vxlrcv6.ini placed in Wine's
// Windows directory, the virtual card behind the port trap (no driver). The
// library keeps its state for the whole process, so the steps run in order.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "include/vxlrcv.h"
#include "sim/wine/port_trap.h"
#include "sim/broadcast/encoder.h"
#include "tests/config/short_record.h"
#include "sim/virtual_card.h"

namespace {

using namespace std::string_view_literals;

#define CARD "[Vexlor图文接收卡 VXL_CARD]\r\n"
#define REG "[信息类登记 REGISTER_INFO]\r\n"

typedef int32_t(__stdcall* InitRcvFn)(void*, uint32_t);
typedef int32_t(__stdcall* ReceiveInfoFn)(void);
typedef int32_t(__stdcall* DataAcquisitionFn)(int32_t, InfoRecord*);

sim::VirtualCard card;
HMODULE library;
InitRcvFn initRcv;
ReceiveInfoFn receiveInfo;
DataAcquisitionFn dataAcquisition;

void PutConfiguration(std::string_view bytes)
{
    char directory[MAX_PATH];
    GetWindowsDirectoryA(directory, MAX_PATH);
    std::string path = std::string(directory) + "\\vxlrcv6.ini";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    for (const char* name : {"vxlrcv6.ini", "Vxlrcv6.ini"})
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, name); // drop the platform's cache
}

template <class Function>
Function Export(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

class InitRcvWine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(InstallPortTrap(&card));
        library = LoadLibraryA("VxlRcv.dll");
        ASSERT_NE(library, nullptr);
        initRcv = Export<InitRcvFn>("InitRcv");
        receiveInfo = Export<ReceiveInfoFn>("ReceiveInfo");
        dataAcquisition = Export<DataAcquisitionFn>("DataAcquisition");
        ASSERT_TRUE(initRcv && receiveInfo && dataAcquisition);
    }
    void SetUp() override { card.Reset(); }
};

struct ResultCase {
    const char* name;
    std::string_view file;
    int32_t result;
};

// In this order: the detection value is 0 until a card has answered.
const ResultCase kResults[] = {
    {"no card at the configured port yet: 0", CARD "口地址PORT=480\r\n"sv, 0},
    {"valid configuration: the card kind", CARD "口地址Port=736\r\n中断号IRQx=10\r\n杂志号Magazine=1\r\n"sv, 202},
    {"port 768 before a bad line and magazine: 1", CARD "口地址PORT=768\r\n中断号IRQX=9\r\n杂志号MAGAZINE=264\r\n"sv, 1},
    {"line 9: 2", CARD "口地址PORT=736\r\n中断号IRQX=9\r\n"sv, 2},
    {"magazine 264: 3", CARD "杂志号MAGAZINE=264\r\n"sv, 3},
    {"magazine 256 is 0: accepted", CARD "杂志号MAGAZINE=256\r\n"sv, 202},
    {"port 66016 is 480; no card there this time: 0", CARD "口地址PORT=66016\r\n"sv, 0},
};

TEST_F(InitRcvWine, ResultCodes)
{
    for (const ResultCase& c : kResults) {
        SCOPED_TRACE(c.name);
        card.Reset();
        PutConfiguration(c.file);
        EXPECT_EQ(initRcv(nullptr, 2258), c.result);
    }
}

TEST_F(InitRcvWine, SelectedItemsAreDelivered)
{
    PutConfiguration(CARD "口地址Port=736\r\n" REG "信息类1=2,1\r\n信息类3=18,2\r\n信息类13=22,2\r\n"sv);
    ASSERT_EQ(initRcv(nullptr, 2258), 202);
    card.QueuePacket(ShortRecord(1, 3, 'y'));  // not selected
    card.QueuePacket(ShortRecord(2, 18, 'x')); // "18,2" is not the form that selects it
    card.QueuePacket(ShortRecord(2, 34, 'z')); // selected by "22,2"
    card.QueuePacket(ShortRecord(1, 2, '6'));  // selected by "2,1"

    ASSERT_EQ(receiveInfo(), 2);
    InfoRecord first, second;
    ASSERT_EQ(dataAcquisition(0, &first), 1);
    ASSERT_EQ(dataAcquisition(1, &second), 1);
    EXPECT_EQ(uint32_t(first.Number), 34u);
    EXPECT_EQ(first.Class, 2);
    EXPECT_EQ(first.Payload[0], 'z');
    EXPECT_EQ(uint32_t(second.Number), 2u);
    EXPECT_EQ(second.Class, 1);
    EXPECT_EQ(second.Payload[0], '6');
}

} // namespace
