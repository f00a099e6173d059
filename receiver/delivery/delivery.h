// Internal operations of the registration tables and the selection pass.
#ifndef VXL_RECEIVER_DELIVERY_DELIVERY_H
#define VXL_RECEIVER_DELIVERY_DELIVERY_H

#include <stdint.h>

#include "receiver/frame/state.h"

// Records of classes 4 and 5 are kept and handed out without registration.
constexpr bool IsOpenClass(uint8_t infoClass) { return infoClass == 4 || infoClass == 5; }

// Table operations: 1 when the table changed, 0 otherwise.
int AddEntry(ItemEntry* table, int32_t* count, int capacity, uint32_t number, uint8_t infoClass);
int RemoveEntry(ItemEntry* table, int32_t* count, uint32_t number, uint8_t infoClass);
bool HasEntry(const ItemEntry* table, int32_t count, uint32_t number, uint8_t infoClass);

inline bool InFilterTable(uint32_t number, uint8_t infoClass)
{
    return HasEntry(Lib.FilterTable, Lib.FilterCount, number, infoClass);
}
inline bool InItemTable(uint32_t number, uint8_t infoClass)
{
    return HasEntry(Lib.ItemTable, Lib.ItemCount, number, infoClass);
}

// Empties RecordTable, extracts, chooses and compacts; leaves DeliveredCount.
void SelectRecords();

#endif
