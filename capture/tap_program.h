// What the two console programs on the card's packet tap share (VxlCap.exe,
// which keeps every packet in a capture file, and VxlRelay.exe, which sends
// them on the LAN): their exit codes, the number syntax of their options,
// InitRcv's result told on the error output, the hidden window that takes
// the driver's notification and Ctrl+C that stops the run. Header only,
// included once by each program.
#ifndef VXL_CAPTURE_TAP_PROGRAM_H
#define VXL_CAPTURE_TAP_PROGRAM_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "platform/win32_api.h"
#include "receiver/config/config_state.h"
#include "receiver/port/card_resources.h"
#include "include/vxlrcv.h"

namespace tap {

enum ExitCode {
    kExitOk = 0,
    kExitUsage = 2,
    kExitNetwork = 4, // VxlRelay only
    kExitFile = 5,
    kExitBadConfig = 6,
    kExitNoCard = 7,
    kExitNoWindow = 8
};

// Set by Ctrl+C (or the console's close); the run's loops end on it.
inline volatile LONG stopRequested = 0;
// The window the driver's notification goes to; Ctrl+C wakes its loop.
inline HWND notifyWindow = nullptr;

// A decimal number, digits with at most one point ("20", "0.5").
inline bool ParseNumber(const char* s, double* value)
{
    const size_t whole = strspn(s, "0123456789");
    size_t length = whole, fraction = 0;
    if (s[length] == '.') {
        fraction = strspn(s + length + 1, "0123456789");
        length += 1 + fraction;
    }
    if (s[length] != '\0' || whole + fraction == 0)
        return false;
    return sscanf(s, "%lf", value) == 1;
}

// InitRcv's result as the program's exit: a bad configuration or no card
// told on the error output, a card found kExitOk.
inline int ExplainInit(int32_t result)
{
    const CardSettings& s = ConfigRoom.Settings;
    switch (result) {
    case VXL_INIT_BAD_PORT:
        fprintf(stderr, "error: bad configuration: base port %u is neither %u (%X) nor %u (%X)\n", s.port,
                kCardBaseLow, kCardBaseLow, kCardBaseHigh, kCardBaseHigh);
        return kExitBadConfig;
    case VXL_INIT_BAD_IRQ:
        fprintf(stderr, "error: bad configuration: interrupt line %ld is none of ", (long)s.irq);
        for (int i = 0; i < kCardIrqLineCount; ++i)
            fprintf(stderr, "%s%ld", i == 0 ? "" : ", ", (long)kCardIrqLines[i]);
        fputs("\n", stderr);
        return kExitBadConfig;
    case VXL_INIT_BAD_MAGAZINE:
        fprintf(stderr, "error: bad configuration: magazine %ld is above 7\n", (long)s.magazine);
        return kExitBadConfig;
    case 0:
        fprintf(stderr, "error: no receiver card answered at port %X\n", s.port);
        return kExitNoCard;
    default:
        return kExitOk;
    }
}

// The hidden window of the driver's notification (class PROGRAMWindow) and
// its message number (PROGRAM.CardData, or WM_APP + 1 where none is given);
// false, told on the error output, when the window cannot be made.
inline bool PrepareNotification(WNDPROC procedure, const char* program, HWND* window, UINT* message)
{
    char name[64];
    wsprintfA(name, "%sWindow", program);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = name;
    notifyWindow = RegisterClassA(&wc) ? CreateWindowExA(0, wc.lpszClassName, program, WS_OVERLAPPEDWINDOW,
                                                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                                         nullptr, nullptr, wc.hInstance, nullptr)
                                       : nullptr;
    *window = notifyWindow;
    if (!notifyWindow) {
        fprintf(stderr, "error: cannot create the notification window (Windows error %lu)\n",
                (unsigned long)GetLastError());
        return false;
    }
    wsprintfA(name, "%s.CardData", program);
    *message = RegisterWindowMessageA(name);
    if (*message == 0)
        *message = WM_APP + 1;
    return true;
}

inline BOOL WINAPI ConsoleHandler(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    stopRequested = 1;
    if (notifyWindow)
        PostMessageA(notifyWindow, WM_NULL, 0, 0); // wakes GetMessageA
    return TRUE;
}

} // namespace tap

#endif
