/* vxlquote.h compiled as C89 on its own (no windows.h, no C library), on
   the worked row of docs/broadcast.md: exit 0 when it reads as documented. */
#include "vxlquote.h"

static const vxl_u8 kRow[30] = {0x36, 0x30, 0x30, 0x32, 0x31, 0x37, 0xB4, 0xE4, 0xCD, 0xA1,
                                0xD2, 0xA9, 0xD2, 0xB5, 0x68, 0x5B, 0x00, 0x00, 0x41, 0x5B,
                                0x00, 0x00, 0x41, 0x5C, 0x00, 0x00, 0x9F, 0x5A, 0x00, 0x00};

int main(void)
{
    InfoRecord r;
    VxqQuotation q;
    vxl_i32 pct = 0;
    int i;
    for (i = 0; i < (int)sizeof r; ++i)
        ((vxl_u8 *)&r)[i] = 0;
    r.Number = 2;
    r.Class = 1;
    r.Segment = 11;
    r.PayloadLength = 30;
    for (i = 0; i < 30; ++i)
        r.Payload[i] = kRow[i];
    if (!VxqReadQuotation(&r, &q) || q.code[5] != '7' || q.last != 23361 || q.high != 23617 || q.low != 23199)
        return 1;
    if (!VxqPercentHundredths(q.last - q.previousClose, q.previousClose, &pct) || pct != -17)
        return 2;
    return 0;
}
