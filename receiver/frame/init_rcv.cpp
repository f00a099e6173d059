// Application start-up: InitRcv (application build only).
#include "receiver/frame/state.h"

extern "C" int32_t VXLAPI InitRcv(void*, uint32_t) { return 0; }
