/* RcvBind: RcvMinimal with the library bound at run time, in C89.
 *
 * It needs no import library: it loads VxlRcv.dll with LoadLibraryA and
 * looks up each export by name into the header's function-pointer types,
 * so it can say what is missing instead of failing to start. Otherwise as
 * RcvMinimal: records on every notification, or on a 100 ms timer for a
 * card of kind 4; stops after N seconds (default 10).
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "vxlrcv.h"

#define STOP_TIMER 1
#define POLL_TIMER 2
#define POLL_MS 100

static VxlInitRcvProc g_initRcv;
static VxlCtrlIntrProc g_ctrlIntr;
static VxlReceiveInfoProc g_receiveInfo;
static VxlDataAcquisitionProc g_dataAcquisition;
static VxlRetrieveCardProc g_retrieveCard;

static UINT g_message; /* our notification message number */

/* Looks up one export; prints what is missing when it is. */
static FARPROC Bind(HMODULE dll, const char *name)
{
    FARPROC address = GetProcAddress(dll, name);
    if (!address)
        fprintf(stderr, "VxlRcv.dll has no export %s (not the application build?)\n", name);
    return address;
}

static int BindLibrary(void)
{
    HMODULE dll = LoadLibraryA("VxlRcv.dll");
    if (!dll) {
        fprintf(stderr, "cannot load VxlRcv.dll (Windows error %lu)\n", (unsigned long)GetLastError());
        return 0;
    }
    g_initRcv = (VxlInitRcvProc)Bind(dll, "InitRcv");
    g_ctrlIntr = (VxlCtrlIntrProc)Bind(dll, "CtrlIntr");
    g_receiveInfo = (VxlReceiveInfoProc)Bind(dll, "ReceiveInfo");
    g_dataAcquisition = (VxlDataAcquisitionProc)Bind(dll, "DataAcquisition");
    g_retrieveCard = (VxlRetrieveCardProc)Bind(dll, "RetrieveCard");
    return g_initRcv && g_ctrlIntr && g_receiveInfo && g_dataAcquisition && g_retrieveCard;
}

/* Drains the card and prints the records it made ready. */
static void FetchRecords(void)
{
    InfoRecord r;
    vxl_i32 n = g_receiveInfo();
    vxl_i32 i;
    for (i = 0; i < n; ++i) {
        if (g_dataAcquisition(i, &r))
            printf("%X,%u: %u bytes\n", (unsigned)r.Number, (unsigned)r.Class, (unsigned)r.PayloadLength);
    }
    fflush(stdout);
}

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == g_message) {
        g_ctrlIntr(0);   /* card interrupt requests off */
        FetchRecords();
        g_ctrlIntr(1);   /* re-arm driver and card */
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

    if (!BindLibrary())
        return 3;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "RcvBind";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, NULL, NULL,
                             wc.hInstance, NULL);
    if (!window) {
        fprintf(stderr, "no window\n");
        return 1;
    }
    g_message = RegisterWindowMessageA("RcvBind.Data");

    result = g_initRcv(window, g_message);
    if (result == VXL_INIT_NO_CARD || result == VXL_INIT_BAD_PORT || result == VXL_INIT_BAD_IRQ ||
        result == VXL_INIT_BAD_MAGAZINE) {
        fprintf(stderr, "InitRcv gave %d: 0 no card, 1 bad port, 2 bad interrupt line, 3 bad magazine\n",
                (int)result);
        return 1;
    }
    polling = result == VXL_CARD_KIND_4;
    printf("card kind %d%s\n", (int)result, polling ? ", polling" : "");
    if (polling) {
        g_ctrlIntr(0);
        SetTimer(window, POLL_TIMER, POLL_MS, NULL);
    }

    SetTimer(window, STOP_TIMER, (UINT)seconds * 1000, NULL);
    while (GetMessageA(&msg, NULL, 0, 0) > 0)
        DispatchMessageA(&msg);
    if (polling)
        g_ctrlIntr(1);
    g_retrieveCard();
    return 0;
}
