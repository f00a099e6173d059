// The channel search dialog IDD_SEARCH: tunes each channel of a range in
// turn, drains the card for a dwell of about three seconds and lists the
// channels on which the library counted more than 50 new packets.
#include "platform/win32_api.h"
#include "setup/library_calls.h"
#include "setup/resource.h"
#include "setup/tavcon.h"
#include "setup/texts.h"

namespace tavcon {

namespace {

constexpr int32_t kPollsPerChannel = 30; // polls before the judgement tick
constexpr int32_t kFoundAbove = 50;      // new packets needed to list a channel
constexpr int kDonePause = 500;          // ms the finished bar stays at 100

// The empty entries of the channel table: no station can be there, so they
// are judged after one poll.
bool EmptyChannel(int32_t channel)
{
    return (channel >= 58 && channel <= 60) || (channel >= 98 && channel <= 100);
}

// Rounded to single precision: the progress arithmetic must not keep the
// x87's extra bits, which can truncate 50.0f to 49.
float Single(float value)
{
    volatile float stored = value;
    return stored;
}

void ShowStatus(DialogView& dialog, int32_t channel)
{
    char text[32];
    wsprintfA(text, kSearchStatus, channel);
    dialog.SetText(IDC_SEARCH_STATUS, text);
    dialog.Repaint(IDC_SEARCH_STATUS);
}

int32_t TotalPackets()
{
    int32_t decoded = 0;
    CallTestResult(&App.search.total, &decoded);
    return App.search.total;
}

void JudgeCurrent(DialogView& dialog)
{
    SearchState& s = App.search;
    if (TotalPackets() - s.baseline > kFoundAbove) {
        char text[12];
        wsprintfA(text, "%d", s.current);
        dialog.AddEntry(IDC_FOUND_LIST, text);
        dialog.Repaint(0);
    }
}

void Start(DialogView& dialog)
{
    // The range is checked before it reaches the search state: a bad range
    // typed during a search leaves that search running as it was.
    const int32_t start = static_cast<int32_t>(ReadUnsigned(dialog, IDC_START_CHANNEL));
    const int32_t end = static_cast<int32_t>(ReadUnsigned(dialog, IDC_END_CHANNEL));
    if (start > end || start < 1 || end > 105) {
        dialog.ShowMessage(kSearchRange, kSearchRangeCaption, MessageIcon::None);
        return;
    }
    SearchState& s = App.search;
    s.start = start;
    s.end = end;
    s.current = start;
    s.polls = 0;
    s.judging = 0;
    dialog.StartTimer(kSearchTimer, kSearchPeriod);
    dialog.ClearEntries(IDC_FOUND_LIST);
    ShowStatus(dialog, s.current);
    CallCtrlIntr(0);
    TestCard();
    CallTuner(App.tunerPort, s.current);
    s.step = Single(100.0f / static_cast<float>(s.end - s.start + 2));
    dialog.SetProgress(IDC_SEARCH_PROGRESS, 0);
    dialog.SetProgress(IDC_SEARCH_PROGRESS, SearchProgressPosition(s.current));
    s.baseline = TotalPackets();
}

// Puts the selected channel into the settings dialog; false when no entry
// is selected.
bool Take(DialogView& dialog)
{
    int index = dialog.SelectedEntry(IDC_FOUND_LIST);
    if (index < 0)
        return false;
    char text[12];
    dialog.GetEntry(IDC_FOUND_LIST, index, text, sizeof text);
    SetChannelField(text);
    int32_t channel = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p)
        channel = channel * 10 + (*p - '0');
    App.settings.channel = channel;
    return true;
}

void Close(DialogView& dialog)
{
    dialog.StopTimer(kSearchTimer);
    CallCtrlIntr(1);
    TestCard();
    CallTuner(App.tunerPort, App.settings.channel);
    dialog.End(1);
}

} // namespace

int SearchProgressPosition(int32_t channel)
{
    SearchState& s = App.search;
    s.progress = Single(static_cast<float>(channel - s.start + 1) * s.step);
    if (static_cast<int>(s.progress) < 1)
        s.progress = 1.0f;
    return static_cast<int>(s.progress);
}

void SearchInit(DialogView& dialog)
{
    dialog.LimitText(IDC_START_CHANNEL, 3);
    dialog.BindUpDown(IDC_START_SPIN, IDC_START_CHANNEL, 1, 105);
    dialog.SetText(IDC_START_CHANNEL, "1");
    dialog.LimitText(IDC_END_CHANNEL, 3);
    dialog.BindUpDown(IDC_END_SPIN, IDC_END_CHANNEL, 1, 105);
    dialog.SetText(IDC_END_CHANNEL, "105");
}

void SearchCommand(DialogView& dialog, int control, int code)
{
    if (control == IDC_FOUND_LIST) {
        if (code == kListDoubleClick && Take(dialog))
            Close(dialog);
        return;
    }
    if (code != kClicked)
        return;
    switch (control) {
    case IDC_SEARCH_START:
        Start(dialog);
        break;
    case IDC_SEARCH_TAKE:
        if (Take(dialog))
            Close(dialog);
        break;
    case IDC_CLOSE_BUTTON:
        Close(dialog);
        break;
    default:
        break;
    }
}

namespace {

void Tick(DialogView& dialog)
{
    SearchState& s = App.search;
    if (!s.judging) {
        CallReceiveInfo();
        if (s.polls < kPollsPerChannel && !EmptyChannel(s.current))
            ++s.polls;
        else
            s.judging = 1;
        return;
    }
    if (s.current < s.end) {
        JudgeCurrent(dialog);
        ++s.current;
        dialog.SetProgress(IDC_SEARCH_PROGRESS, SearchProgressPosition(s.current));
        ShowStatus(dialog, s.current);
        CallTuner(App.tunerPort, s.current);
        s.baseline = s.total;
        s.polls = 0;
        s.judging = 0;
        return;
    }
    JudgeCurrent(dialog);
    s.progress = Single(static_cast<float>(s.current - s.start + 1) * s.step);
    dialog.SetProgress(IDC_SEARCH_PROGRESS, static_cast<int>(s.progress));
    dialog.StopTimer(kSearchTimer);
    dialog.SetProgress(IDC_SEARCH_PROGRESS, 100);
    dialog.SetText(IDC_SEARCH_STATUS, kSearchDone);
    dialog.Wait(kDonePause);
    dialog.SetProgress(IDC_SEARCH_PROGRESS, 0);
    s.polls = 0;
    s.judging = 0;
}

} // namespace

void SearchTimer(DialogView& dialog, int timer)
{
    // A missing-export message runs a nested message loop in which further
    // ticks arrive; they must not start ticks of their own.
    if (App.search.ticking)
        return;
    App.search.ticking = true;
    Tick(dialog);
    App.search.ticking = false;
}

} // namespace tavcon
