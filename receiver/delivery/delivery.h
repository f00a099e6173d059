// The selection pass, run by ReceiveInfo and by the tests of it.
#ifndef VXL_RECEIVER_DELIVERY_DELIVERY_H
#define VXL_RECEIVER_DELIVERY_DELIVERY_H

#include <stdint.h>

constexpr int kDeliveryCapacity = 100; // DeliveryList entries

// The delivery room's state: which RecordTable entries the last selection
// pass chose, in order, and how many (what ReceiveInfo returns).
struct DeliveryState {
    int32_t DeliveryList[kDeliveryCapacity] = {};
    int32_t DeliveredCount = 0;
};

extern DeliveryState DeliveryRoom;

// Empties RecordTable, extracts, chooses and compacts; leaves DeliveredCount.
void SelectRecords();

#endif
