// Tavcon.exe: a hidden main window of class "Tavcon" that owns the modeless
// settings dialog, and the message loop that runs until the dialog ends.
// The program links no C runtime: its entry point is TavconStart below.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

#include "setup/resource.h"
#include "setup/win32/win32_view.h"

namespace {

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The command line after the program's name, which is quoted when it holds
// blanks, and the blanks that follow it. (Neither byte of a GBK character
// is a blank or a quote, so the scan is safe on Chinese paths.)
LPSTR CommandTail(LPSTR line)
{
    bool quoted = false;
    for (; *line != '\0' && (quoted || (*line != ' ' && *line != '\t')); ++line)
        if (*line == '"')
            quoted = !quoted;
    while (*line == ' ' || *line == '\t')
        ++line;
    return line;
}

} // namespace

// The process starts here (the link names this function as the entry
// point). It hands WinMain what a C runtime's start-up would: the module
// handle, the command line after the program's name and the show state the
// starting program asked for, and ends the process with WinMain's result.
extern "C" void TavconStart()
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
    int result = WinMain(GetModuleHandleA(nullptr), nullptr, CommandTail(GetCommandLineA()), show);
    ExitProcess(static_cast<UINT>(result));
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    tavcon::ProgramInstance = instance;

    WNDCLASSA windowClass = {};
    windowClass.style = 0;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_TAVCON));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = "Tavcon";
    RegisterClassA(&windowClass);

    InitCommonControls();

    HWND mainWindow = CreateWindowA("Tavcon", "Vexlor卡参数设置", WS_CAPTION | WS_SYSMENU, -1, -1, -1, -1, nullptr,
                                    nullptr, instance, nullptr);
    HWND settings = CreateDialogParamA(instance, "IDD_SETUPBOX", mainWindow, tavcon::SetupBoxProc, 0);
    if (!mainWindow)
        return 0;
    ShowWindow(mainWindow, SW_SHOWMINIMIZED);
    ShowWindow(settings, SW_SHOWNORMAL);

    // The dialog manager gives the modeless dialog its keyboard: Tab and
    // Shift+Tab, the arrow keys in the radio groups, Enter and Esc.
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageA(settings, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
