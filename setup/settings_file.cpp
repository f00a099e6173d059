// The setup program's settings file: its reader and writer of vxlrcv6.ini.
#include "setup/settings_file.h"

#include "setup/config_file.h"
#include "setup/tavcon.h"

namespace tavcon {

static_assert(kRegisterEntryCount == kEntryCount, "the file's entries are the dialog's");

void ProfileSettingsFile::Read(SetupSettings& settings)
{
    LoadSetupSettings(&settings);
}

bool ProfileSettingsFile::Write(const SetupSettings& settings)
{
    return SaveSetupSettings(&settings);
}

} // namespace tavcon
