/* A stand-in VxlRcv.dll for the host: answers every export with values the
 * Pascal test knows, through the C header's own layouts. */
#include "vxlrcv.h"

#include <string.h>

vxl_i32 InitRcv(void *window, vxl_u32 message)
{
    return window == 0 && (message == 2258 || message == 0) ? VXL_CARD_KIND_CA : -1;
}
vxl_i32 TestPcVersion(void) { return 1; }
void RegisterWindow(void *window, vxl_u32 message) { (void)window; (void)message; }
vxl_i32 Tuner(void) { return 1; }
vxl_i32 ReceiveInfo(void) { return 2; }
vxl_i32 CtrlIntr(vxl_i32 enable) { return enable; }
vxl_i32 RegisterInfo(vxl_i32 number, vxl_i32 infoClass) { return number == 0x12 && infoClass == 2; }
vxl_i32 CancelInfo(vxl_i32 number, vxl_i32 infoClass) { return number == 0x13 && infoClass == 2; }
vxl_i32 RetrieveCard(void) { return 0; }
void Check(vxl_i32 value) { (void)value; }

void TestResult(vxl_i32 *packetCount, vxl_i32 *decodedCount)
{
    if (packetCount)
        *packetCount = 3339;
    if (decodedCount)
        *decodedCount = 3113;
}

/* Record 1: every field a value no neighbour has, so that a shifted field
 * shows. */
vxl_i32 DataAcquisition(vxl_i32 index, InfoRecord *record)
{
    int i;
    if (index != 1 || !record)
        return 0;
    memset(record, 0xEE, sizeof *record);
    record->Flags = VXL_FLAG_SEGMENT | VXL_FLAG_LENGTH;
    record->Class = 3;
    record->ClassHighBit = 1;
    record->Segmented = 1;
    record->Number = 0x12345678u;
    record->Aux = -1;
    record->Segment = 0x10;
    record->ExplicitLength = 0x2A0B1C3D;
    record->PayloadLength = 36;
    for (i = 0; i < VXL_PAYLOAD_SIZE; ++i)
        record->Payload[i] = (vxl_u8)(0x40 + i);
    return 1;
}
