/* Uses everything vxlrcv.h declares, so that a compiler that objects to any
 * of it says so. Compiled as C89, C99, C++98 and C++20; never run. */
#include "vxlrcv.h"

#if defined(INT8_MAX) || defined(_STDINT_H) || defined(_STDINT_H_) || defined(_WINDOWS_) || defined(_WINDOWS_H)
#error vxlrcv.h must need nothing beyond <stddef.h>
#endif

/* The layouts as applications rely on them, worked out by hand: a 2-byte
 * port then eight 4-byte fields; four bytes, four 4-byte fields, a length
 * byte and 36 payload bytes. */
typedef char settings_size[sizeof(CardSettings) == 2 + 8 * 4 ? 1 : -1];
typedef char record_size[sizeof(InfoRecord) == 4 + 4 * 4 + 1 + 36 ? 1 : -1];
typedef char payload_at[offsetof(InfoRecord, Payload) == 21 ? 1 : -1];
typedef char kind_at[offsetof(CardSettings, kindCode) == 30 ? 1 : -1];

static const int constants[] = {
    VXL_PORT_1E0 - 0x1E0, VXL_PORT_2E0 - 0x2E0, VXL_INIT_NO_CARD, VXL_INIT_BAD_PORT - 1, VXL_INIT_BAD_IRQ - 2,
    VXL_INIT_BAD_MAGAZINE - 3, VXL_CARD_KIND_4 - 4, VXL_INIT_SETUP_INCOMPLETE - 5, VXL_CARD_KIND_4A - 0x4A,
    VXL_CARD_KIND_CA - 0xCA, VXL_FLAG_AUX - 2, VXL_FLAG_SEGMENT - 4, VXL_FLAG_LENGTH - 8, VXL_PAYLOAD_SIZE - 36,
    VXL_RECORDS_MAX - 99, VXL_SETUP_MESSAGE - 2258};

int header_use(void);
int header_use(void)
{
    InfoRecord r;
    CardSettings s;
    vxl_u8 a = 1;
    vxl_u16 b = 2;
    vxl_i32 c = -3;
    vxl_u32 d = 4;
    VxlInitRcvProc p1 = 0;
    VxlReceiveInfoProc p2 = 0;
    VxlDataAcquisitionProc p3 = 0;
    VxlCtrlIntrProc p4 = 0;
    VxlTestResultProc p5 = 0;
    VxlRegisterInfoProc p6 = 0;
    VxlCancelInfoProc p7 = 0;
    VxlRetrieveCardProc p8 = 0;
    VxlTestPcVersionProc p9 = 0;
    VxlRegisterWindowProc p10 = 0;
    VxlTunerProc p11 = 0;
    VxlCheckProc p12 = 0;
    VxlSetupTestPcVersionProc p13 = 0;
    VxlSetupRegisterWindowProc p14 = 0;
    VxlSetupTunerProc p15 = 0;
    VxlRestoreIRQxProc p16 = 0;
    int sum = 0;
    unsigned i;
    for (i = 0; i < sizeof constants / sizeof constants[0]; ++i)
        sum += constants[i];
    r.Flags = a;
    r.Number = d;
    r.Payload[0] = 0;
    s.port = b;
    s.irq = c;
#ifndef VXLRCV_SETUP_BUILD
    p1 = InitRcv;
    p9 = TestPcVersion;
    p10 = RegisterWindow;
    p11 = Tuner;
#else
    p13 = TestPcVersion;
    p14 = RegisterWindow;
    p15 = Tuner;
    p16 = RestoreIRQx;
#endif
    p2 = ReceiveInfo;
    p3 = DataAcquisition;
    p4 = CtrlIntr;
    p5 = TestResult;
    p6 = RegisterInfo;
    p7 = CancelInfo;
    p8 = RetrieveCard;
    p12 = Check;
    return sum + r.Flags + s.port + (p1 != 0) + (p2 != 0) + (p3 != 0) + (p4 != 0) + (p5 != 0) + (p6 != 0) +
           (p7 != 0) + (p8 != 0) + (p9 != 0) + (p10 != 0) + (p11 != 0) + (p12 != 0) + (p13 != 0) + (p14 != 0) +
           (p15 != 0) + (p16 != 0);
}
