// What the dialog rules of the setup program see of the platform: a dialog
// window and the loaded receiver library (the settings file:
// setup/settings_file.h). The Win32
// layer (setup/win32/) implements these over the real controls; tests
// implement them as fakes, so the rules run on any host.
#ifndef TAVCON_DIALOG_VIEW_H
#define TAVCON_DIALOG_VIEW_H

#include <stdint.h>

namespace tavcon {

enum class MessageIcon { None, Error };

// One dialog window and its controls, addressed by control identity.
class DialogView {
public:
    virtual void* Window() = 0;
    virtual void SetText(int control, const char* text) = 0;
    // At most size - 1 characters and a terminating zero, like GetDlgItemText;
    // a drop-down list gives the text of its selected entry.
    virtual void GetText(int control, char* buffer, int size) = 0;
    virtual void SetCheck(int control, bool checked) = 0;
    virtual bool IsChecked(int control) = 0;
    virtual void LimitText(int control, int characters) = 0;
    virtual void BindUpDown(int upDown, int edit, int low, int high) = 0;
    // Drop-down lists and list boxes.
    virtual void AddEntry(int control, const char* text) = 0;
    virtual void ClearEntries(int control) = 0;
    virtual void SelectEntry(int control, int index) = 0; // -1: none
    virtual int SelectedEntry(int control) = 0;           // -1: none
    virtual void GetEntry(int control, int index, char* buffer, int size) = 0;
    virtual void SetProgress(int control, int position) = 0;
    virtual void Repaint(int control) = 0; // 0: the whole dialog
    virtual void Focus(int control) = 0;
    virtual void StartTimer(int timer, int milliseconds) = 0;
    virtual void StopTimer(int timer) = 0;
    virtual void ShowMessage(const char* text, const char* caption, MessageIcon icon) = 0;
    virtual int RunModal(const char* dialog) = 0; // a child dialog by resource name
    virtual void End(int result) = 0;             // modal: its result; modeless: destroy
    virtual void PostQuit(int code) = 0;
    virtual void Wait(int milliseconds) = 0;      // without handling messages
protected:
    ~DialogView() = default;
};

// The setup build of the receiver library, loaded by file name and reached
// through exports looked up by name.
class LibraryBinding {
public:
    virtual bool Load(const char* fileName) = 0;
    virtual void* Lookup(const char* exportName) = 0; // nullptr when missing
protected:
    ~LibraryBinding() = default;
};

} // namespace tavcon

#endif
