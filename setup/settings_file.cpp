// The setup program's settings file: its reader and writer of vxlrcv6.ini.
#include "setup/settings_file.h"

#include "setup/config_file.h"
#include "setup/tavcon.h"

namespace tavcon {

namespace {

void CopyText(char* to, int size, const char* from)
{
    int n = 0;
    for (; n < size - 1 && from[n]; ++n)
        to[n] = from[n];
    to[n] = 0;
}

} // namespace

static_assert(kRegisterEntryCount == kEntryCount && kRegisterValueSize == 6 && kRateSize == 8,
              "the file's entries and rates fit the dialog's");

void ProfileSettingsFile::Read(StoredSettings& settings)
{
    SetupSettings stored;
    LoadSetupSettings(&stored);
    settings.port = stored.port;
    settings.irq = stored.irq;
    settings.channel = stored.channel;
    settings.magazine = stored.magazine;
    settings.region = stored.region;
    CopyText(settings.usRate, sizeof settings.usRate, stored.usRate);
    CopyText(settings.hkRate, sizeof settings.hkRate, stored.hkRate);
    settings.frameCode = stored.frameCode;
    for (int i = 0; i < kEntryCount; ++i)
        CopyText(settings.entries[i], sizeof settings.entries[i], stored.entries[i]);
}

bool ProfileSettingsFile::Write(const StoredSettings& settings)
{
    SetupSettings stored;
    stored.port = static_cast<uint16_t>(settings.port);
    stored.irq = settings.irq;
    stored.channel = settings.channel;
    stored.magazine = settings.magazine;
    stored.region = settings.region;
    CopyText(stored.usRate, sizeof stored.usRate, settings.usRate);
    CopyText(stored.hkRate, sizeof stored.hkRate, settings.hkRate);
    stored.frameCode = settings.frameCode;
    for (int i = 0; i < kEntryCount; ++i)
        CopyText(stored.entries[i], sizeof stored.entries[i], settings.entries[i]);
    return SaveSetupSettings(&stored);
}

} // namespace tavcon
