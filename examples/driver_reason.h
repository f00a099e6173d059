/* driver_reason.h: why the card's driver brought no card up, where it can
 * say. C or C++, Windows 95 and later; include it after <windows.h>.
 *
 * InitRcv returns 0 when no card answers. On a PC with the card that is a
 * matter of the card, its port or its driver. Under the virtual card (the
 * stand-in driver vxlrcv.vxd under Wine, docs/virtual-card.md) it is often
 * the driver's configuration, for example a station whose capture file the
 * driver cannot play; the stand-in driver keeps that reason and hands it to
 * any program of the process through its export VxdReason:
 *
 *     char why[512];
 *     if (InitRcv(window, message) == 0 && VxlDriverReason(why, sizeof why) > 0)
 *         show "the card's driver reports: " why
 *
 * VxlDriverReason copies the reason, NUL-terminated and cut to `size` bytes,
 * into `text` and returns its whole length; 0 (and an empty text) when the
 * driver gives none: the real driver, which lives in the system, not in the
 * program, never does. Call it after the receiver library is loaded (it
 * opens the driver when it loads); it loads nothing itself.
 */
#ifndef VXL_EXAMPLES_DRIVER_REASON_H
#define VXL_EXAMPLES_DRIVER_REASON_H

typedef int(__stdcall* VxlDriverReasonProc)(char* text, int size);

static int VxlDriverReason(char* text, int size)
{
    HMODULE driver;
    VxlDriverReasonProc reason;
    if (text && size > 0)
        text[0] = 0;
    driver = GetModuleHandleA("vxlrcv.vxd");
    if (!driver)
        return 0;
    reason = (VxlDriverReasonProc)(void*)GetProcAddress(driver, "VxdReason");
    return reason ? reason(text, size) : 0;
}

#endif
