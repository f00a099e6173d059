// The thin Win32 layer under the dialog rules.
#include "setup/win32/win32_view.h"

#include <commctrl.h>
#include <string.h>

#include "setup/resource.h"
#include "setup/settings_file.h"
#include "setup/tavcon.h"

namespace tavcon {

HINSTANCE ProgramInstance;

namespace {

constexpr COLORREF kRateColour = RGB(255, 0, 0);

// Initialised by the compiler (constinit): Tavcon.exe links no C runtime,
// so nothing would run a constructor of a static object at start-up.
constinit Win32Dialog SettingsDialog(nullptr, false);
constinit Win32Library Library;
constinit ProfileSettingsFile File;

INT_PTR CALLBACK SearchProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    Win32Dialog view(dialog, true);
    switch (message) {
    case WM_INITDIALOG:
        SearchInit(view);
        return TRUE;
    case WM_COMMAND:
        SearchCommand(view, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_TIMER:
        SearchTimer(view, static_cast<int>(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK RegisterInfoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    Win32Dialog view(dialog, true);
    switch (message) {
    case WM_INITDIALOG:
        InfoInit(view);
        return TRUE;
    case WM_COMMAND:
        InfoCommand(view, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void Win32Dialog::SetText(int control, const char* text) { SetDlgItemTextA(dialog_, control, text); }

void Win32Dialog::GetText(int control, char* buffer, int size)
{
    buffer[0] = 0;
    GetDlgItemTextA(dialog_, control, buffer, size);
}

void Win32Dialog::SetCheck(int control, bool checked)
{
    CheckDlgButton(dialog_, control, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool Win32Dialog::IsChecked(int control) { return IsDlgButtonChecked(dialog_, control) == BST_CHECKED; }

void Win32Dialog::LimitText(int control, int characters)
{
    SendDlgItemMessageA(dialog_, control, EM_LIMITTEXT, characters, 0);
}

void Win32Dialog::BindUpDown(int upDown, int edit, int low, int high)
{
    SendDlgItemMessageA(dialog_, upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, edit)), 0);
    SendDlgItemMessageA(dialog_, upDown, UDM_SETRANGE, 0, MAKELPARAM(high, low));
}

bool Win32Dialog::IsComboBox(int control)
{
    char name[16];
    GetClassNameA(GetDlgItem(dialog_, control), name, sizeof name);
    return lstrcmpiA(name, "ComboBox") == 0;
}

void Win32Dialog::AddEntry(int control, const char* text)
{
    SendDlgItemMessageA(dialog_, control, IsComboBox(control) ? CB_ADDSTRING : LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(text));
}

void Win32Dialog::ClearEntries(int control)
{
    SendDlgItemMessageA(dialog_, control, IsComboBox(control) ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
}

void Win32Dialog::SelectEntry(int control, int index)
{
    SendDlgItemMessageA(dialog_, control, IsComboBox(control) ? CB_SETCURSEL : LB_SETCURSEL, index, 0);
}

int Win32Dialog::SelectedEntry(int control)
{
    LRESULT index = SendDlgItemMessageA(dialog_, control, IsComboBox(control) ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    return index < 0 ? -1 : static_cast<int>(index);
}

void Win32Dialog::GetEntry(int control, int index, char* buffer, int size)
{
    // The list's own call has no size: read into a buffer that fits any entry.
    char text[256];
    text[0] = 0;
    bool combo = IsComboBox(control);
    LRESULT length = SendDlgItemMessageA(dialog_, control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, index, 0);
    if (length >= 0 && length < static_cast<LRESULT>(sizeof text))
        SendDlgItemMessageA(dialog_, control, combo ? CB_GETLBTEXT : LB_GETTEXT, index,
                            reinterpret_cast<LPARAM>(text));
    CopyText(buffer, size, text);
}

void Win32Dialog::SetProgress(int control, int position)
{
    SendDlgItemMessageA(dialog_, control, PBM_SETPOS, position, 0);
}

void Win32Dialog::Repaint(int control)
{
    HWND window = control ? GetDlgItem(dialog_, control) : dialog_;
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
}

void Win32Dialog::Focus(int control)
{
    SetFocus(GetDlgItem(dialog_, control));
    focusSet_ = true;
}

void Win32Dialog::StartTimer(int timer, int milliseconds) { SetTimer(dialog_, timer, milliseconds, nullptr); }

void Win32Dialog::StopTimer(int timer) { KillTimer(dialog_, timer); }

void Win32Dialog::ShowMessage(const char* text, const char* caption, MessageIcon icon)
{
    MessageBoxA(dialog_, text, caption, MB_OK | (icon == MessageIcon::Error ? MB_ICONERROR : 0));
}

int Win32Dialog::RunModal(const char* dialog)
{
    DLGPROC procedure = lstrcmpA(dialog, "IDD_SEARCH") == 0 ? SearchProc : RegisterInfoProc;
    return static_cast<int>(DialogBoxParamA(ProgramInstance, dialog, dialog_, procedure, 0));
}

void Win32Dialog::End(int result)
{
    if (modal_)
        EndDialog(dialog_, result);
    else
        DestroyWindow(dialog_);
}

void Win32Dialog::PostQuit(int code) { PostQuitMessage(code); }

void Win32Dialog::Wait(int milliseconds) { Sleep(milliseconds); }

bool Win32Library::Load(const char* fileName)
{
    module_ = LoadLibraryA(fileName);
    return module_ != nullptr;
}

void* Win32Library::Lookup(const char* exportName)
{
    if (!module_)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(module_, exportName));
}

INT_PTR CALLBACK SetupBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SettingsDialog.Attach(dialog);
        SettingsDialog.TakeFocusSet();
        SetupInit(SettingsDialog, Library, File);
        // A range message while the settings loaded has put the focus on
        // its field; TRUE would move it to the first control.
        return SettingsDialog.TakeFocusSet() ? FALSE : TRUE;
    case WM_COMMAND:
        SetupCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_TIMER:
        SetupTimer(static_cast<int>(wParam));
        return TRUE;
    case VXL_SETUP_MESSAGE:
        SetupNotify();
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // The error rate is shown in red.
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_ERROR_RATE)) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, kRateColour);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        }
        return FALSE;
    case WM_DESTROY:
        SetupDestroy();
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace tavcon
