// vxlrcv6.ini as the dialog rules see it, through the setup program's
// reader and writer (setup/config_file.h).
#ifndef TAVCON_SETTINGS_FILE_H
#define TAVCON_SETTINGS_FILE_H

#include "setup/dialog_view.h"

namespace tavcon {

class ProfileSettingsFile final : public SettingsFile {
public:
    void Read(SetupSettings& settings) override;
    bool Write(const SetupSettings& settings) override;
};

} // namespace tavcon

#endif
