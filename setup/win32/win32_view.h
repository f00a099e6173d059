// The setup program's dialogs over the real Win32 controls, the binding to
// Tavcon6.dll through LoadLibraryA / GetProcAddress.
#ifndef TAVCON_WIN32_VIEW_H
#define TAVCON_WIN32_VIEW_H

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "setup/dialog_view.h"

namespace tavcon {

class Win32Dialog final : public DialogView {
public:
    constexpr Win32Dialog(HWND dialog, bool modal) : dialog_(dialog), modal_(modal) {}
    void Attach(HWND dialog) { dialog_ = dialog; }
    // Whether Focus() has put the keyboard focus somewhere since the last
    // call: WM_INITDIALOG must then not let the system choose the focus.
    bool TakeFocusSet()
    {
        bool set = focusSet_;
        focusSet_ = false;
        return set;
    }

    void* Window() override { return dialog_; }
    void SetText(int control, const char* text) override;
    void GetText(int control, char* buffer, int size) override;
    void SetCheck(int control, bool checked) override;
    bool IsChecked(int control) override;
    void LimitText(int control, int characters) override;
    void BindUpDown(int upDown, int edit, int low, int high) override;
    void AddEntry(int control, const char* text) override;
    void ClearEntries(int control) override;
    void SelectEntry(int control, int index) override;
    int SelectedEntry(int control) override;
    void GetEntry(int control, int index, char* buffer, int size) override;
    void SetProgress(int control, int position) override;
    void Repaint(int control) override;
    void Focus(int control) override;
    void StartTimer(int timer, int milliseconds) override;
    void StopTimer(int timer) override;
    void ShowMessage(const char* text, const char* caption, MessageIcon icon) override;
    int RunModal(const char* dialog) override;
    void End(int result) override;
    void PostQuit(int code) override;
    void Wait(int milliseconds) override;

private:
    bool IsComboBox(int control);
    HWND dialog_;
    bool modal_;
    bool focusSet_ = false;
};

class Win32Library final : public LibraryBinding {
public:
    bool Load(const char* fileName) override;
    void* Lookup(const char* exportName) override;

private:
    HMODULE module_ = nullptr; // never released
};

extern HINSTANCE ProgramInstance;

INT_PTR CALLBACK SetupBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace tavcon

#endif
