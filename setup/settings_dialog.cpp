// The settings dialog IDD_SETUPBOX: start-up, loading the stored settings,
// the commands that apply each change to the card at once, confirm and
// destruction.
#include <string.h>

#include "platform/win32_api.h"
#include "receiver/port/card_resources.h"
#include "setup/library_calls.h"
#include "setup/resource.h"
#include "setup/tavcon.h"
#include "setup/texts.h"

namespace tavcon {

SetupState App;

void ResetSetupState() { App = SetupState{}; }

void TestCard()
{
    App.card.port = App.settings.port;
    App.card.irq = App.settings.irq;
    App.card.magazine = App.settings.magazine;
    App.card.region = App.settings.region;
    CallTestPcVersion(&App.card);
}

namespace {

// The port buttons, in the order of the card's bases (kCardBases).
constexpr int kPortButtons[] = {IDC_PORT_1E0, IDC_PORT_2E0};
static_assert(sizeof kPortButtons / sizeof kPortButtons[0] == sizeof kCardBases / sizeof kCardBases[0]);

// Interrupt buttons 1003..1008, one for each of the card's lines
// (kCardIrqLines); 1008 also stands for every line that is none of the others.
constexpr int kIrqButtons[] = {IDC_IRQ5, IDC_IRQ7, IDC_IRQ10, IDC_IRQ11, IDC_IRQ12, IDC_IRQ15};
static_assert(sizeof kIrqButtons / sizeof kIrqButtons[0] == kCardIrqLineCount);

constexpr int kMonitorLabels[] = {IDC_TOTAL_PACKETS, IDC_BAD_PACKETS, IDC_ERROR_RATE, IDC_SHANGHAI_COUNT,
                                  IDC_SHENZHEN_COUNT};

// Registered by the setup program itself: Shanghai and Shenzhen quotations.
constexpr int32_t kOwnItems[][2] = {{2, 1}, {3, 1}, {18, 2}, {19, 2}};

// A decimal number with optional leading blanks and sign, up to the first
// non-digit; the conversion confirm uses on the fields' leading characters.
int32_t ParseDecimal(const char* text)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int32_t value = 0;
    for (int digits = 0; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits)
        value = value * 10 + (*p - '0');
    return negative ? -value : value;
}

int32_t ReadLeading(DialogView& dialog, int control, int characters)
{
    char text[8];
    dialog.GetText(control, text, characters + 1);
    return ParseDecimal(text);
}

void RangeMessage(const char* text, int control)
{
    App.dialog->ShowMessage(text, kSettingCaption, MessageIcon::None);
    App.dialog->Focus(control);
}

void ShowVersion()
{
    char text[12];
    wsprintfA(text, "%x", static_cast<unsigned>(App.card.kindCode));
    App.dialog->SetText(IDC_VERSION, text);
}

void ChannelEdit()
{
    App.savedChannel = App.settings.channel;
    App.settings.channel = static_cast<int32_t>(ReadUnsigned(*App.dialog, IDC_CHANNEL));
    if (!ChannelInRange(App.settings.channel)) {
        RangeMessage(kChannelRange, IDC_CHANNEL);
        App.settings.channel = App.savedChannel;
        return;
    }
    if (App.detected)
        CallTuner(App.tunerPort, App.settings.channel);
}

void MagazineEdit()
{
    App.savedMagazine = static_cast<uint8_t>(App.settings.magazine);
    App.settings.magazine = static_cast<int32_t>(ReadUnsigned(*App.dialog, IDC_MAGAZINE));
    if (App.settings.magazine < 0 || App.settings.magazine > 7) {
        RangeMessage(kMagazineRange, IDC_MAGAZINE);
        App.settings.magazine = App.savedMagazine;
        return;
    }
    TestCard();
}

// Writes an edit field from the program's side; the edit's rule then runs
// once, as if the user had typed the text.
void WriteField(int control, const char* text)
{
    ++App.writingField;
    App.dialog->SetText(control, text);
    --App.writingField;
    if (control == IDC_CHANNEL)
        ChannelEdit();
    else if (control == IDC_MAGAZINE)
        MagazineEdit();
}

void CheckPortButton(int32_t port)
{
    App.dialog->SetCheck(IDC_PORT_1E0, port == kCardBaseLow);
    App.dialog->SetCheck(IDC_PORT_2E0, port != kCardBaseLow);
}

void CheckIrqButton(int32_t irq)
{
    int chosen = IDC_IRQ15;
    for (int i = 0; i < kCardIrqLineCount; ++i)
        if (kCardIrqLines[i] == irq)
            chosen = kIrqButtons[i];
    for (int button : kIrqButtons)
        App.dialog->SetCheck(button, button == chosen);
}

void LoadSettings()
{
    App.file->Read(App.settings);
    char text[16];
    // Each setting takes effect as it is loaded, in the dialog's order: the
    // magazine's edit tests the card with the region the card has so far.
    const int32_t region = App.settings.region;
    App.settings.region = App.card.region;

    App.tunerPort = static_cast<uint16_t>(App.settings.port + 1);
    CheckPortButton(App.settings.port);

    CheckIrqButton(App.settings.irq);

    wsprintfA(text, "%u", static_cast<unsigned>(App.settings.channel));
    WriteField(IDC_CHANNEL, text);

    App.settings.magazine &= 0xFF;
    wsprintfA(text, "%u", static_cast<unsigned>(App.settings.magazine));
    WriteField(IDC_MAGAZINE, text);

    App.settings.region = region;
    App.dialog->SelectEntry(IDC_REGION, region >= 0 && region < kRegionCount ? region : -1);

    App.dialog->SetText(IDC_US_RATE, App.settings.usRate);
    App.dialog->SetText(IDC_HK_RATE, App.settings.hkRate);

    wsprintfA(text, "%d", App.settings.frameCode);
    App.dialog->SetText(IDC_FRAME_CODE, text);
}

void PortChange(int32_t port)
{
    App.settings.port = static_cast<uint16_t>(port);
    App.tunerPort = static_cast<uint16_t>(App.settings.port + 1);
    CallRegisterWindow(App.dialog->Window(), App.message, App.settings.irq);
    TestCard();
    ShowVersion();
}

void InterruptChange(int32_t irq)
{
    App.settings.irq = irq;
    CallRestoreIRQx();
    CallRegisterWindow(App.dialog->Window(), App.message, irq);
    TestCard();
}

void RegionChange()
{
    App.settings.region = App.dialog->SelectedEntry(IDC_REGION);
    TestCard();
}

void Confirm()
{
    DialogView& dialog = *App.dialog;
    App.settings.channel = ReadLeading(dialog, IDC_CHANNEL, 3);
    App.settings.magazine = ReadLeading(dialog, IDC_MAGAZINE, 2);
    App.settings.region = ReadLeading(dialog, IDC_REGION, 3);
    dialog.GetText(IDC_US_RATE, App.settings.usRate, sizeof App.settings.usRate);
    dialog.GetText(IDC_HK_RATE, App.settings.hkRate, sizeof App.settings.hkRate);

    if (!ChannelInRange(App.settings.channel)) {
        RangeMessage(kChannelRange, IDC_CHANNEL);
        return;
    }
    if (App.settings.magazine < 0 || App.settings.magazine > 7) {
        RangeMessage(kMagazineRange, IDC_MAGAZINE);
        return;
    }
    if (App.settings.region < 0 || App.settings.region > 20) {
        RangeMessage(kRegionRange, IDC_REGION);
        return;
    }

    App.settings.frameCode = kWrittenFrameCode;
    // A file that cannot be written is reported; the dialog stays open with
    // everything as it was, so the user can try again or cancel.
    if (!App.file->Write(App.settings)) {
        dialog.ShowMessage(kSaveFailed, kSettingCaption, MessageIcon::None);
        return;
    }

    dialog.End(1);
}

void PollingTest()
{
    if (App.dialog->IsChecked(IDC_POLLING_TEST)) {
        App.dialog->StartTimer(kPollTimer, kPollPeriod);
        CallCtrlIntr(0);
    } else {
        App.dialog->StopTimer(kPollTimer);
        CallCtrlIntr(1);
    }
}

} // namespace

void SetupInit(DialogView& dialog, LibraryBinding& library, SettingsFile& file)
{
    App.dialog = &dialog;
    App.library = &library;
    App.file = &file;

    if (!library.Load(kLibraryFile)) {
        dialog.ShowMessage(kLibraryMissing, kErrorCaption, MessageIcon::Error);
        dialog.PostQuit(0);
        return;
    }

    ++App.writingField;
    dialog.LimitText(IDC_CHANNEL, 3);
    dialog.BindUpDown(IDC_CHANNEL_SPIN, IDC_CHANNEL, 1, 105);
    dialog.LimitText(IDC_MAGAZINE, 1);
    dialog.BindUpDown(IDC_MAGAZINE_SPIN, IDC_MAGAZINE, 0, 7);
    for (const char* region : kRegions)
        dialog.AddEntry(IDC_REGION, region);
    dialog.LimitText(IDC_US_RATE, 6);
    dialog.LimitText(IDC_HK_RATE, 6);
    for (int label : kMonitorLabels)
        dialog.SetText(label, "");
    dialog.SetCheck(IDC_POLLING_TEST, false);
    --App.writingField;

    LoadSettings();

    App.tunerPort = static_cast<uint16_t>(App.settings.port + 1);
    App.message = VXL_SETUP_MESSAGE;
    CallRegisterWindow(dialog.Window(), App.message, App.settings.irq);
    App.detected = true;
    TestCard();
    CallTuner(App.tunerPort, App.settings.channel);
    typedef int32_t(VXLAPI * RegisterInfoEntry)(int32_t number, int32_t infoClass);
    if (auto registerInfo = reinterpret_cast<RegisterInfoEntry>(FindExport("RegisterInfo")))
        for (const auto& item : kOwnItems)
            registerInfo(item[0], item[1]);
    ShowVersion();

    App.ctrlIntr = reinterpret_cast<CtrlIntrEntry>(FindExport("CtrlIntr"));
    if (!App.ctrlIntr)
        dialog.PostQuit(0);
}

void SetupCommand(int control, int code)
{
    if (control == IDC_CHANNEL || control == IDC_MAGAZINE) {
        if (code != kEditChanged || App.writingField)
            return;
        if (control == IDC_CHANNEL)
            ChannelEdit();
        else
            MagazineEdit();
        return;
    }
    if (control == IDC_REGION) {
        if (code == kListChosen)
            RegionChange();
        return;
    }
    if (code != kClicked)
        return;
    for (int i = 0; i < 2; ++i)
        if (control == kPortButtons[i])
            PortChange(kCardBases[i]);
    for (int i = 0; i < kCardIrqLineCount; ++i)
        if (control == kIrqButtons[i])
            InterruptChange(kCardIrqLines[i]);
    switch (control) {
    case IDC_RESTORE:
        LoadSettings();
        InterruptChange(App.settings.irq);
        break;
    case IDC_CONFIRM:
        Confirm();
        break;
    case IDC_CANCEL:
        App.dialog->End(0);
        break;
    case IDC_INFO:
        App.dialog->RunModal("IDD_REGISTERINFO");
        break;
    case IDC_POLLING_TEST:
        PollingTest();
        break;
    case IDC_SEARCH:
        App.dialog->RunModal("IDD_SEARCH");
        break;
    default:
        break;
    }
}

void SetupTimer(int timer)
{
    MonitorUpdate();
}

void SetupNotify()
{
    CallCtrlIntr(0);
    MonitorUpdate();
    CallCtrlIntr(1);
}

void SetupDestroy()
{
    CallRetrieveCard();
    App.dialog->PostQuit(0);
}

void SetChannelField(const char* text) { WriteField(IDC_CHANNEL, text); }

uint32_t ReadUnsigned(DialogView& dialog, int control)
{
    char text[16];
    dialog.GetText(control, text, sizeof text);
    const char* p = text;
    while (*p == ' ')
        ++p;
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    return value;
}

} // namespace tavcon
