// ReceiveInfo and TestResult.
#include "receiver/frame/state.h"

extern "C" int32_t VXLAPI ReceiveInfo(void) { return 0; }

extern "C" void VXLAPI TestResult(int32_t* packetCount, int32_t* decodedCount)
{
    *packetCount = Lib.PacketCount;
    *decodedCount = Lib.DecodedCount;
}
