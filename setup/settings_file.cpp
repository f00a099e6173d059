// The setup program's reader and writer of its settings file, vxlrcv6.ini.
#include "setup/settings_file.h"

#include "platform/win32_api.h"
#include "setup/string_util.h"

namespace {

const char kFile[] = VXL_CONFIG_FILE_FIRST;

// Setup program defaults (they differ from the library's for port and frame code).
constexpr int kDefaultPort = 480;
constexpr int kDefaultIrq = 10;
constexpr int kDefaultChannel = 40;
constexpr int kDefaultMagazine = 1;
constexpr int kDefaultRegion = 3;
constexpr int kDefaultFrameCode = 39;

int ReadInt(const char* key, int defaultValue)
{
    return (int)GetPrivateProfileIntA(VXL_SECTION_CARD, key, defaultValue, kFile);
}

// Decimal text of value into text (at least 12 bytes).
void FormatDecimal(int32_t value, char* text)
{
    char digits[12];
    int count = 0;
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    do {
        digits[count++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int length = 0;
    if (value < 0)
        text[length++] = '-';
    while (count > 0)
        text[length++] = digits[--count];
    text[length] = '\0';
}

bool WriteText(const char* section, const char* key, const char* text)
{
    return WritePrivateProfileStringA(section, key, text, kFile) != FALSE;
}

bool WriteInt(const char* key, int32_t value)
{
    char text[12];
    FormatDecimal(value, text);
    return WriteText(VXL_SECTION_CARD, key, text);
}

} // namespace

void LoadSetupSettings(SetupSettings* settings)
{
    settings->port = (uint16_t)ReadInt(VXL_KEY_PORT, kDefaultPort);
    settings->irq = ReadInt(VXL_KEY_IRQ, kDefaultIrq);
    settings->channel = ReadInt(VXL_KEY_CHANNEL, kDefaultChannel);
    settings->magazine = ReadInt(VXL_KEY_MAGAZINE, kDefaultMagazine) & 0xFF;
    settings->region = ReadInt(VXL_KEY_REGION, kDefaultRegion);
    GetPrivateProfileStringA(VXL_SECTION_CARD, VXL_KEY_US_RATE, "333", settings->usRate, kRateSize, kFile);
    GetPrivateProfileStringA(VXL_SECTION_CARD, VXL_KEY_HK_RATE, "444", settings->hkRate, kRateSize, kFile);
    settings->frameCode = ReadInt(VXL_KEY_FRAME_CODE, kDefaultFrameCode);
    for (int keyNumber : kRegisterReadOrder)
        GetPrivateProfileStringA(VXL_SECTION_REGISTER, kRegisterEntries[keyNumber - 1].key, "",
                                 settings->entries[keyNumber - 1], kRegisterValueSize, kFile);
}

bool SaveSetupSettings(const SetupSettings* settings)
{
    bool written = WriteInt(VXL_KEY_PORT_WRITTEN, settings->port) && WriteInt(VXL_KEY_IRQ_WRITTEN, settings->irq) &&
                   WriteInt(VXL_KEY_MAGAZINE_WRITTEN, settings->magazine) &&
                   WriteInt(VXL_KEY_CHANNEL_WRITTEN, settings->channel) &&
                   WriteInt(VXL_KEY_REGION_WRITTEN, settings->region) &&
                   WriteText(VXL_SECTION_CARD, VXL_KEY_US_RATE, settings->usRate) &&
                   WriteText(VXL_SECTION_CARD, VXL_KEY_HK_RATE, settings->hkRate) &&
                   WriteInt(VXL_KEY_FRAME_CODE, kWrittenFrameCode);
    for (int i = 0; written && i < kRegisterEntryCount; ++i)
        written = WriteText(VXL_SECTION_REGISTER, kRegisterEntries[i].key, settings->entries[i]);
    return written;
}

bool IsEntrySelected(const SetupSettings* settings, int keyNumber)
{
    if (keyNumber < 1 || keyNumber > kRegisterEntryCount)
        return false;
    return IsSelectingValue(keyNumber, settings->entries[keyNumber - 1]);
}

void SelectEntry(SetupSettings* settings, int keyNumber, bool selected)
{
    if (keyNumber < 1 || keyNumber > kRegisterEntryCount)
        return;
    CopyText(settings->entries[keyNumber - 1], kRegisterValueSize,
             selected ? kRegisterEntries[keyNumber - 1].selectingValue : "");
}
