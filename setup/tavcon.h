// The rules of the setup program's dialogs: the settings dialog, the
// reception monitor, the channel search and the information selection.
// They hold the program's one state record and act on the dialogs only
// through DialogView, on the library only through LibraryBinding.
#ifndef TAVCON_TAVCON_H
#define TAVCON_TAVCON_H

#include <stdint.h>

#include "include/vxlrcv.h"
#include "setup/dialog_view.h"
#include "setup/settings_file.h"
#include "setup/string_util.h"

namespace tavcon {

constexpr int kPollTimer = 1;             // settings dialog, polling test
constexpr int kPollPeriod = 50;
constexpr int kSearchTimer = 2;           // search dialog
constexpr int kSearchPeriod = 100;
constexpr int kEntryCount = 13;

// Edit notifications the rules react to (the platform's EN_CHANGE,
// CBN_SELENDOK, LBN_DBLCLK and BN_CLICKED codes).
constexpr int kClicked = 0;
constexpr int kEditChanged = 0x0300;
constexpr int kListChosen = 9;
constexpr int kListDoubleClick = 2;

// The reception monitor's counters.
struct MonitorState {
    int32_t total;
    int32_t good;
    int32_t bad;
    int32_t rate;
    int32_t shanghai;
    int32_t shenzhen;
    int32_t updates;
    InfoRecord record;
    bool updating; // an update is in progress (a message box may nest another)
};

// The channel search, kept across openings of the search dialog.
struct SearchState {
    int32_t start;
    int32_t end;
    int32_t current;
    float step;
    float progress;
    int32_t baseline;
    int32_t total;
    int32_t polls;
    int32_t judging;
    bool ticking; // a tick is in progress (a message box may nest another)
};

typedef int32_t(VXLAPI* CtrlIntrEntry)(int32_t enable);

struct SetupState {
    DialogView* dialog;        // the settings dialog
    LibraryBinding* library;
    SettingsFile* file;

    // The settings as the file has them, changed by the dialogs as the user
    // goes; what the settings dialog's confirmation writes.
    SetupSettings settings;
    // The program's one card settings record, passed to TestPcVersion
    // (TestCard): port, line, magazine and region are those of `settings`,
    // the library writes the card kind code back.
    CardSettings card;
    uint16_t tunerPort;
    uint32_t message;
    CtrlIntrEntry ctrlIntr;
    int32_t savedChannel;
    uint8_t savedMagazine;

    bool detected;      // start-up has reached card detection: edits may tune
    int writingField;   // the rules are writing an edit field themselves

    MonitorState monitor;
    SearchState search;
};

extern SetupState App;

// Back to the state of a freshly started program (tests).
void ResetSetupState();

// Settings dialog.
void TestCard(); // TestPcVersion with the settings as they are now
void SetupInit(DialogView& dialog, LibraryBinding& library, SettingsFile& file);
void SetupCommand(int control, int code);
void SetupTimer(int timer);
void SetupNotify(); // message VXL_SETUP_MESSAGE
void SetupDestroy();
// Sets field 1011 as if typed (runs the channel edit); the taken channel
// of a search arrives this way.
void SetChannelField(const char* text);

// Reception monitor: one update.
void MonitorUpdate();

// Channel search dialog.
void SearchInit(DialogView& dialog);
void SearchCommand(DialogView& dialog, int control, int code);
void SearchTimer(DialogView& dialog, int timer);
int SearchProgressPosition(int32_t channel); // the bar position during a search

// Information selection dialog.
void InfoInit(DialogView& dialog);
void InfoCommand(DialogView& dialog, int control, int code);

// Library calls: each export looked up by name at each use; a missing one
// shows the missing-export message and the call is skipped.
void* FindExport(const char* name);

// An edit field's text as an unsigned decimal number: leading blanks
// skipped, digits up to the first other character; no digits read as 0.
uint32_t ReadUnsigned(DialogView& dialog, int control);

} // namespace tavcon

#endif
