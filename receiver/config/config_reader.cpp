// The application build's reader of vxlrcv6.ini. The order of the reads and
// the spelling of the file name are the library's own: "vxlrcv6.ini" in the
// first read, "Vxlrcv6.ini" in every later one (one file either way).
#include "receiver/config/config_reader.h"

#include "platform/win32_api.h"
#include "receiver/config/config_state.h"

namespace {

constexpr int kDefaultPort = 736;
constexpr int kDefaultIrq = 10;
constexpr int kDefaultRegion = 3;
constexpr int kDefaultFrameCode = 0;
constexpr int kDefaultMagazine = 1;
constexpr int kDefaultReceiveMode = 0;
constexpr int kDefaultInputSignal = 0;
constexpr int kDefaultChannel = 40;

int32_t ReadInt(const char* key, int defaultValue, const char* fileName = VXL_CONFIG_FILE_LATER)
{
    return (int32_t)GetPrivateProfileIntA(VXL_SECTION_CARD, key, defaultValue, fileName);
}

} // namespace

void ReadCardConfiguration()
{
    CardSettings& settings = ConfigRoom.Settings;
    settings.port = (uint16_t)ReadInt(VXL_KEY_PORT, kDefaultPort, VXL_CONFIG_FILE_FIRST);
    settings.irq = ReadInt(VXL_KEY_IRQ, kDefaultIrq);
    settings.region = ReadInt(VXL_KEY_REGION, kDefaultRegion);
    settings.frameCode = ReadInt(VXL_KEY_FRAME_CODE, kDefaultFrameCode);
    settings.magazine = ReadInt(VXL_KEY_MAGAZINE, kDefaultMagazine) & 0xFF;
    settings.receiveMode = ReadInt(VXL_KEY_RECEIVE_MODE, kDefaultReceiveMode);
    settings.inputSignal = ReadInt(VXL_KEY_INPUT_SIGNAL, kDefaultInputSignal);
    ConfigRoom.TvChannel = ReadInt(VXL_KEY_CHANNEL, kDefaultChannel);

    // stored values only: read as the format has them, then dropped
    char rate[kRateSize];
    GetPrivateProfileStringA(VXL_SECTION_CARD, VXL_KEY_US_RATE, "333", rate, kRateSize, VXL_CONFIG_FILE_LATER);
    GetPrivateProfileStringA(VXL_SECTION_CARD, VXL_KEY_HK_RATE, "444", rate, kRateSize, VXL_CONFIG_FILE_LATER);
}

void ReadRegisterEntries(char entries[kRegisterEntryCount][kRegisterValueSize])
{
    for (int keyNumber : kRegisterReadOrder)
        GetPrivateProfileStringA(VXL_SECTION_REGISTER, kRegisterEntries[keyNumber - 1].key, "",
                                 entries[keyNumber - 1], kRegisterValueSize, VXL_CONFIG_FILE_LATER);
}
