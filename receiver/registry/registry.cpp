// Information registration tables: ItemTable (registered items) and
// FilterTable (every pair whose records are kept), RegisterInfo, CancelInfo.
#include <string.h>

#include "receiver/registry/registry.h"

namespace {

constexpr int32_t kHighestClass = 254; // its sub-items still have an 8-bit class
constexpr uint32_t kSubItems = 15;

// Sub-item i of (n, c) is (n * 16 + i, c + 1); numbers wrap modulo 2^32.
uint32_t SubItemNumber(uint32_t number, uint32_t i) { return number * 16u + i; }

void RebuildIndexes()
{
    BuildIndex(Lib.FilterIndex, kFilterIndexBits, Lib.FilterTable, Lib.FilterCount);
    BuildIndex(Lib.ItemIndex, kItemIndexBits, Lib.ItemTable, Lib.ItemCount);
}

} // namespace

void BuildIndex(uint32_t* slots, int bits, const ItemEntry* table, int32_t count)
{
    const uint32_t mask = (1u << bits) - 1;
    memset(slots, 0, sizeof(uint32_t) << bits);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t h = PairSlot(table[i].number, table[i].infoClass, bits);
        while (slots[h] != 0)
            h = (h + 1) & mask;
        slots[h] = uint32_t(i + 1) * sizeof(ItemEntry);
    }
}

int AddEntry(ItemEntry* table, int32_t* count, int capacity, uint32_t number, uint8_t infoClass)
{
    if (*count >= capacity)
        return 0;
    if (HasEntry(table, *count, number, infoClass))
        return 0;
    table[*count].number = number;
    table[*count].infoClass = infoClass;
    ++*count;
    return 1;
}

int RemoveEntry(ItemEntry* table, int32_t* count, uint32_t number, uint8_t infoClass)
{
    int32_t i = 0;
    while (i < *count && !(table[i].number == number && table[i].infoClass == infoClass))
        ++i;
    if (i == *count)
        return 0;
    for (; i + 1 < *count; ++i)
        table[i] = table[i + 1];
    --*count;
    return 1;
}

bool HasEntry(const ItemEntry* table, int32_t count, uint32_t number, uint8_t infoClass)
{
    for (int32_t i = 0; i < count; ++i)
        if (table[i].number == number && table[i].infoClass == infoClass)
            return true;
    return false;
}

// A class outside 0..254 names nothing that can be broadcast: ignored.
extern "C" int32_t VXLAPI RegisterInfo(int32_t number, int32_t infoClass)
{
    if (infoClass < 0 || infoClass > kHighestClass)
        return 1;
    const uint32_t n = uint32_t(number);
    const uint8_t c = uint8_t(infoClass);
    AddEntry(Lib.FilterTable, &Lib.FilterCount, kFilterCapacity, n, c);
    for (uint32_t i = 1; i <= kSubItems; ++i)
        AddEntry(Lib.FilterTable, &Lib.FilterCount, kFilterCapacity, SubItemNumber(n, i), uint8_t(c + 1));
    AddEntry(Lib.ItemTable, &Lib.ItemCount, kItemCapacity, n, c);
    RebuildIndexes();
    return 1;
}

extern "C" int32_t VXLAPI CancelInfo(int32_t number, int32_t infoClass)
{
    if (infoClass < 0 || infoClass > kHighestClass)
        return 1;
    const uint32_t n = uint32_t(number);
    const uint8_t c = uint8_t(infoClass);
    RemoveEntry(Lib.FilterTable, &Lib.FilterCount, n, c);
    for (uint32_t i = 1; i <= kSubItems; ++i)
        RemoveEntry(Lib.FilterTable, &Lib.FilterCount, SubItemNumber(n, i), uint8_t(c + 1));
    RemoveEntry(Lib.ItemTable, &Lib.ItemCount, n, c);
    RebuildIndexes();
    return 1;
}
