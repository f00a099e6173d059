// Information registration tables: RegisterInfo, CancelInfo.
#include "receiver/frame/state.h"

extern "C" int32_t VXLAPI RegisterInfo(int32_t, int32_t) { return 1; }
extern "C" int32_t VXLAPI CancelInfo(int32_t, int32_t) { return 1; }
