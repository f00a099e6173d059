// The selection pass, run by ReceiveInfo and by the tests of it.
#ifndef VXL_RECEIVER_DELIVERY_DELIVERY_H
#define VXL_RECEIVER_DELIVERY_DELIVERY_H

// Empties RecordTable, extracts, chooses and compacts; leaves DeliveredCount.
void SelectRecords();

#endif
