// Interrupt notification through the kernel driver: RegisterWindow,
// CtrlIntr, RestoreIRQx.
#include "receiver/card/card_port.h"
#include "receiver/frame/state.h"

#ifndef VXLRCV_SETUP_BUILD
extern "C" void VXLAPI RegisterWindow(void*, uint32_t) {}
#else
extern "C" void VXLAPI RegisterWindow(void*, uint32_t, int32_t) {}
extern "C" void VXLAPI RestoreIRQx(void) {}
#endif

extern "C" int32_t VXLAPI CtrlIntr(int32_t) { return 0; }
