// Tuner programming.
#include "receiver/frame/state.h"

#ifndef VXLRCV_SETUP_BUILD
extern "C" int32_t VXLAPI Tuner(void) { return 0; }
#else
extern "C" int32_t VXLAPI Tuner(int32_t, int32_t) { return 0; }
#endif
