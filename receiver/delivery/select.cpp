// Record selection and delivery: DataAcquisition.
#include "receiver/frame/state.h"

extern "C" int32_t VXLAPI DataAcquisition(int32_t, InfoRecord*) { return 0; }
