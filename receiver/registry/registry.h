// The registration tables, ItemTable and FilterTable: their operations and
// the membership index beside each.
#ifndef VXL_RECEIVER_REGISTRY_REGISTRY_H
#define VXL_RECEIVER_REGISTRY_REGISTRY_H

#include <stdint.h>

#include "receiver/core/state.h"

// Records of classes 4 and 5 are kept and handed out without registration.
constexpr bool IsOpenClass(uint8_t infoClass) { return infoClass == 4 || infoClass == 5; }

// Table operations: 1 when the table changed, 0 otherwise.
int AddEntry(ItemEntry* table, int32_t* count, int capacity, uint32_t number, uint8_t infoClass);
int RemoveEntry(ItemEntry* table, int32_t* count, uint32_t number, uint8_t infoClass);
bool HasEntry(const ItemEntry* table, int32_t count, uint32_t number, uint8_t infoClass);

// The membership index beside a table: an open-addressed hash set of the
// table's entries, linear probing, at most a quarter full (ItemIndex, which
// selection searches for every record it looks at, at most an eighth), so a
// search ends at the first free slot after one or two probes. The table
// stays the truth; the index only says where in it to look: a used slot
// holds the byte offset of its entry past the table's start (the offset of
// the entry after it), 0 a free one, so that a probe is one load and the
// compares.
static_assert((1 << kFilterIndexBits) >= 4 * kFilterCapacity, "FilterIndex at most a quarter full");
static_assert((1 << kItemIndexBits) >= 8 * kItemCapacity, "ItemIndex at most an eighth full");

// The pair's first slot in an index of 2^bits slots: eight times the number
// (so that the consecutive numbers of a sub-item family lie eight slots
// apart, not in one run), its bits from bits - 3 up added in (numbers that
// differ above the low ones part), the class in the low bits. A shift, an
// add and an exclusive or, no multiply: a multiply takes a 486 13 to 42 clocks.
inline uint32_t PairSlot(uint32_t number, uint8_t infoClass, int bits)
{
    return (((number >> (bits - 3)) + number * 8) ^ infoClass) & ((1u << bits) - 1);
}

inline bool IndexHas(const uint32_t* slots, int bits, const ItemEntry* table, uint32_t number, uint8_t infoClass)
{
    const uint32_t mask = (1u << bits) - 1;
    const uint8_t* const past = reinterpret_cast<const uint8_t*>(table) - sizeof(ItemEntry);
    for (uint32_t h = PairSlot(number, infoClass, bits);; h = (h + 1) & mask) {
        const uint32_t at = slots[h];
        if (at == 0)
            return false;
        const ItemEntry& e = *reinterpret_cast<const ItemEntry*>(past + at);
        if (e.number == number && e.infoClass == infoClass)
            return true;
    }
}

// Refills the index from entries 0 to count - 1.
void BuildIndex(uint32_t* slots, int bits, const ItemEntry* table, int32_t count);

inline bool InFilterTable(uint32_t number, uint8_t infoClass)
{
    return IndexHas(Lib.FilterIndex, kFilterIndexBits, Lib.FilterTable, number, infoClass);
}
inline bool InItemTable(uint32_t number, uint8_t infoClass)
{
    return IndexHas(Lib.ItemIndex, kItemIndexBits, Lib.ItemTable, number, infoClass);
}

#endif
