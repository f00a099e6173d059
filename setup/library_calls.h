// Calls into the setup build of the receiver library. Each looks its export
// up by name first; a missing export shows the missing-export message and
// the call is skipped (the result is then 0).
#ifndef TAVCON_LIBRARY_CALLS_H
#define TAVCON_LIBRARY_CALLS_H

#include <stdint.h>

#include "include/vxlrcv.h"

namespace tavcon {

void CallRegisterWindow(void* window, uint32_t message, int32_t irq);
void CallRestoreIRQx();
void CallTestPcVersion(CardSettings* settings);
void CallTuner(int32_t tunerPort, int32_t channel); // skipped outside 1..105
void CallRetrieveCard();
int32_t CallReceiveInfo();                          // 0 when missing
bool CallTestResult(int32_t* total, int32_t* good); // false when missing
int32_t CallDataAcquisition(int32_t index, InfoRecord* record);
void CallCtrlIntr(int32_t enable);                  // through the entry kept at start-up

bool ChannelInRange(int32_t channel);

} // namespace tavcon

#endif
