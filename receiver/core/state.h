// The library-wide state: one static record shared by every exported call of
// the process. Zero at load, apart from the constant sets given their values
// here. Each module owns the fields listed under its heading; nothing here
// is allocated.
#ifndef VXL_RECEIVER_CORE_STATE_H
#define VXL_RECEIVER_CORE_STATE_H

#include <stdint.h>

#include "include/vxlrcv.h"
#include "platform/win32_api.h"

constexpr int kDeliveryCapacity = 100;    // DeliveryList entries

struct LibraryState {
    // selection and delivery
    int32_t DeliveryList[kDeliveryCapacity] = {};
    int32_t DeliveredCount = 0;
};

extern LibraryState Lib;

#endif
