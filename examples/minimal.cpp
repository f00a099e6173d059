// The smallest receiver application: linked with the import library, it
// starts reception with InitRcv, prints each record's item and payload size
// on every notification, and stops after N seconds (default 10).
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "vxlrcv.h"

static UINT g_message; // our notification message number

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == g_message) {
        CtrlIntr(0);                      // card interrupt requests off
        int32_t n = ReceiveInfo();        // drain the card, select records
        for (int32_t i = 0; i < n; ++i) {
            InfoRecord r;
            if (DataAcquisition(i, &r))
                printf("%X,%u: %u bytes\n", (unsigned)r.Number, r.Class, r.PayloadLength);
        }
        fflush(stdout);
        CtrlIntr(1);                      // re-arm driver and card
        return 0;
    }
    if (message == WM_TIMER) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int main(int argc, char** argv)
{
    int seconds = argc > 1 ? atoi(argv[1]) : 10;

    // A hidden top-level window for the driver's message.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "MinimalReceiver";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, NULL, NULL,
                                  wc.hInstance, NULL);
    if (!window) {
        fprintf(stderr, "no window\n");
        return 1;
    }
    g_message = RegisterWindowMessageA("MinimalReceiver.Data");

    int32_t result = InitRcv(window, g_message);
    if (result >= 0 && result <= 3) {
        fprintf(stderr, "InitRcv gave %d: 0 no card, 1 bad port, 2 bad interrupt line, 3 bad magazine\n",
                (int)result);
        return 1;
    }
    printf("card kind %d\n", (int)result);

    SetTimer(window, 1, (UINT)seconds * 1000, NULL);
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0)
        DispatchMessageA(&msg);
    RetrieveCard();
    return 0;
}
