/* RcvMinimal: the smallest receiver application, in C89.
 *
 * Linked with the import library. It starts reception with InitRcv and
 * prints each record's item and payload size: on every notification from
 * the driver, or, for a card of kind 4 (which raises no interrupts), on a
 * 100 ms timer. It stops after N seconds (default 10).
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "vxlrcv.h"

#define STOP_TIMER 1
#define POLL_TIMER 2
#define POLL_MS 100

static UINT g_message; /* our notification message number */

/* Drains the card and prints the records it made ready. */
static void FetchRecords(void)
{
    InfoRecord r;
    vxl_i32 n = ReceiveInfo();
    vxl_i32 i;
    for (i = 0; i < n; ++i) {
        if (DataAcquisition(i, &r))
            printf("%X,%u: %u bytes\n", (unsigned)r.Number, (unsigned)r.Class, (unsigned)r.PayloadLength);
    }
    fflush(stdout);
}

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == g_message) {
        CtrlIntr(0);     /* card interrupt requests off */
        FetchRecords();
        CtrlIntr(1);     /* re-arm driver and card */
        return 0;
    }
    if (message == WM_TIMER) {
        if (wParam == POLL_TIMER)
            FetchRecords();
        else
            PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int main(int argc, char **argv)
{
    int seconds = argc > 1 ? atoi(argv[1]) : 10;
    WNDCLASSA wc;
    HWND window;
    vxl_i32 result;
    int polling;
    MSG msg;

    /* A hidden top-level window for the driver's message (Windows 95 and
     * 98 have no message-only windows). */
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "RcvMinimal";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, NULL, NULL,
                             wc.hInstance, NULL);
    if (!window) {
        fprintf(stderr, "no window\n");
        return 1;
    }
    g_message = RegisterWindowMessageA("RcvMinimal.Data");

    result = InitRcv(window, g_message);
    if (result == VXL_INIT_NO_CARD || result == VXL_INIT_BAD_PORT || result == VXL_INIT_BAD_IRQ ||
        result == VXL_INIT_BAD_MAGAZINE) {
        fprintf(stderr, "InitRcv gave %d: 0 no card, 1 bad port, 2 bad interrupt line, 3 bad magazine\n",
                (int)result);
        return 1;
    }
    /* A card of kind 4 raises no interrupts: read it on a timer, with its
     * interrupt requests off for as long as we poll. */
    polling = result == VXL_CARD_KIND_4;
    printf("card kind %d%s\n", (int)result, polling ? ", polling" : "");
    if (polling) {
        CtrlIntr(0);
        SetTimer(window, POLL_TIMER, POLL_MS, NULL);
    }

    SetTimer(window, STOP_TIMER, (UINT)seconds * 1000, NULL);
    while (GetMessageA(&msg, NULL, 0, 0) > 0)
        DispatchMessageA(&msg);
    if (polling)
        CtrlIntr(1);
    RetrieveCard();
    return 0;
}
