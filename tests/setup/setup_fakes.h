// Fakes for the setup program's dialog rules: a dialog that keeps its
// controls' state in maps, a library binding whose exports log their calls,
// and a settings file held in memory.
#ifndef TESTS_SETUP_SETUP_FAKES_H
#define TESTS_SETUP_SETUP_FAKES_H

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "include/vxlrcv.h"
#include "setup/dialog_view.h"
#include "setup/tavcon.h"

namespace fake {

struct Message {
    std::string text;
    std::string caption;
    tavcon::MessageIcon icon;
};

struct UpDown {
    int edit;
    int low;
    int high;
};

class Dialog : public tavcon::DialogView {
public:
    std::map<int, std::string> text;
    std::map<int, bool> checked;
    std::map<int, int> limit;
    std::map<int, UpDown> upDowns;
    std::map<int, std::vector<std::string>> entries;
    std::map<int, int> selected;
    std::set<int> dropDowns;              // GetText gives the selected entry
    std::map<int, std::string> shownText; // overrides a drop-down's shown text
    std::map<int, std::vector<int>> progress;
    std::map<int, int> timers; // running timers and their periods
    std::vector<int> repaints;
    std::vector<Message> messages;
    std::vector<std::string> modals;
    std::vector<int> waits;
    int focus = 0;
    int ended = -1;
    int quit = -1;
    std::function<void(const Message&)> onMessage;

    void* Window() override { return this; }
    void SetText(int control, const char* value) override { text[control] = value; }
    void GetText(int control, char* buffer, int size) override
    {
        std::string value = text[control];
        if (dropDowns.count(control)) {
            value.clear();
            if (shownText.count(control))
                value = shownText[control];
            else if (SelectedEntry(control) >= 0)
                value = entries[control][SelectedEntry(control)];
        }
        value = value.substr(0, size - 1);
        std::memcpy(buffer, value.c_str(), value.size() + 1);
    }
    void SetCheck(int control, bool value) override { checked[control] = value; }
    bool IsChecked(int control) override { return checked[control]; }
    void LimitText(int control, int characters) override { limit[control] = characters; }
    void BindUpDown(int upDown, int edit, int low, int high) override { upDowns[upDown] = {edit, low, high}; }
    void AddEntry(int control, const char* value) override { entries[control].push_back(value); }
    void ClearEntries(int control) override
    {
        entries[control].clear();
        selected[control] = -1;
    }
    void SelectEntry(int control, int index) override { selected[control] = index; }
    int SelectedEntry(int control) override { return selected.count(control) ? selected[control] : -1; }
    void GetEntry(int control, int index, char* buffer, int size) override
    {
        std::string value = entries[control].at(index).substr(0, size - 1);
        std::memcpy(buffer, value.c_str(), value.size() + 1);
    }
    void SetProgress(int control, int position) override { progress[control].push_back(position); }
    void Repaint(int control) override { repaints.push_back(control); }
    void Focus(int control) override { focus = control; }
    void StartTimer(int timer, int milliseconds) override { timers[timer] = milliseconds; }
    void StopTimer(int timer) override { timers.erase(timer); }
    void ShowMessage(const char* value, const char* caption, tavcon::MessageIcon icon) override
    {
        messages.push_back({value, caption, icon});
        if (onMessage)
            onMessage(messages.back());
    }
    int RunModal(const char* dialog) override
    {
        modals.push_back(dialog);
        return 1;
    }
    void End(int result) override { ended = result; }
    void PostQuit(int code) override { quit = code; }
    void Wait(int milliseconds) override { waits.push_back(milliseconds); }
};

// The setup build as the program sees it. One instance is current at a
// time; its exports log their calls in order.
class Library : public tavcon::LibraryBinding {
public:
    bool loadable = true;
    std::string loaded;
    std::set<std::string> missing;
    std::vector<std::string> calls;

    int32_t kindCode = 74;
    int32_t total = 0;
    int32_t good = 0;
    int32_t tunedChannel = 0;
    std::map<int32_t, int32_t> packetsOnChannel; // added by the first poll after tuning
    bool freshlyTuned = false;
    std::deque<std::vector<InfoRecord>> batches; // one per ReceiveInfo call
    std::vector<InfoRecord> ready;
    std::set<int32_t> failingIndexes;

    Library();
    ~Library();
    bool Load(const char* fileName) override
    {
        loaded = fileName;
        return loadable;
    }
    void* Lookup(const char* name) override;
    // Calls whose names start with the prefix, in order.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const auto& call : calls)
            if (call.compare(0, prefix.size(), prefix) == 0)
                found.push_back(call);
        return found;
    }
};

class File : public tavcon::SettingsFile {
public:
    SetupSettings stored;
    std::vector<SetupSettings> written; // every write attempted
    bool writable = true;

    File() { stored = Defaults(); }
    // What the setup program's reader gives when the file is absent.
    static SetupSettings Defaults()
    {
        SetupSettings s = {};
        s.port = 480;
        s.irq = 10;
        s.channel = 40;
        s.magazine = 1;
        s.region = 3;
        std::strcpy(s.usRate, "333");
        std::strcpy(s.hkRate, "444");
        s.frameCode = 39;
        return s;
    }
    void Read(SetupSettings& settings) override { settings = stored; }
    bool Write(const SetupSettings& settings) override
    {
        written.push_back(settings);
        return writable;
    }
};

InfoRecord Record(uint8_t infoClass, uint32_t number);

} // namespace fake

#endif
