// The setup program's settings file, vxlrcv6.ini: its reader, with the
// setup program's own defaults, and its writer, and the same two as the
// dialog rules see them (SettingsFile; tests give the rules a fake). Plain
// procedural code over the caller's record; no heap. Compile with
// -fexec-charset=GBK (the key names are GBK bytes in the file).
#ifndef VXL_SETUP_SETTINGS_FILE_H
#define VXL_SETUP_SETTINGS_FILE_H

#include <stdint.h>

#include "receiver/config/config_keys.h"

// Everything the setup program keeps of the file. Receive mode and input
// signal are absent on purpose: the setup program never reads or writes
// them, so a save leaves them in the file as they were.
struct SetupSettings {
    uint16_t port;     // base port: low 16 bits of the stored value; default 480
    int32_t irq;       // interrupt line; default 10
    int32_t channel;   // TV channel number; default 40
    int32_t magazine;  // low 8 bits of the stored value (0..255); default 1
    int32_t region;    // default 3
    char usRate[kRateSize]; // free text, at most 7 characters; default "333"
    char hkRate[kRateSize]; // default "444"
    int32_t frameCode; // shown only; default 39; the writer always stores kWrittenFrameCode
    // REGISTER_INFO values, index = key number - 1 ("信息类1" is [0]):
    // at most 5 characters as read; the selecting value or "" when unselected.
    char entries[kRegisterEntryCount][kRegisterValueSize];
};

constexpr int32_t kWrittenFrameCode = 39;

// Reads the file (values out of range are kept as read; the caller checks).
void LoadSetupSettings(SetupSettings* settings);

// Writes every setting the setup program owns, in the program's order:
// port, IRQ, magazine, channel, region, the two rates, frame code "39",
// then entries 1 to 13 (an unselected entry is written as an empty value).
// Stops at the first value the platform could not write and returns false;
// true when every value was written.
bool SaveSetupSettings(const SetupSettings* settings);

// keyNumber 1..13. Selected means the stored value is exactly the key's
// selecting value ("12,2" for key 3; "18,2" is not selected).
bool IsEntrySelected(const SetupSettings* settings, int keyNumber);
// Sets the entry to its selecting value, or to "" when selected is false.
void SelectEntry(SetupSettings* settings, int keyNumber, bool selected);

namespace tavcon {

// The file as the dialog rules see it.
class SettingsFile {
public:
    virtual void Read(SetupSettings& settings) = 0;
    // False when the file could not be written.
    virtual bool Write(const SetupSettings& settings) = 0;
protected:
    ~SettingsFile() = default;
};

// The file itself, through the reader and writer above.
class ProfileSettingsFile final : public SettingsFile {
public:
    void Read(SetupSettings& settings) override { LoadSetupSettings(&settings); }
    bool Write(const SetupSettings& settings) override { return SaveSetupSettings(&settings); }
};

} // namespace tavcon

#endif
