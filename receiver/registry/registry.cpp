// Information registration tables: ItemTable (registered items) and
// FilterTable (every pair whose records are kept), RegisterInfo, CancelInfo,
// and the membership index beside each table.
#include <string.h>

#include "include/vxlrcv.h"
#include "receiver/registry/registry.h"

constinit RegistryIndexState RegistryIndex = {};

namespace {

constexpr int32_t kHighestClass = 254; // its sub-items still have an 8-bit class
constexpr uint32_t kSubItems = 15;

// The seeds an index is built with, in the order they are tried: 0 first
// (the families of registry.h need nothing else), then words whose carries
// through the fold scatter a set that collides under the one before.
constexpr uint32_t kSeeds[kIndexSeeds] = {0,          0x9E3779B9u, 0x7F4A7C15u, 0x85EBCA6Bu,
                                          0xC2B2AE35u, 0x27D4EB2Fu, 0x165667B1u, 0xD3A2646Du};

// Sub-item i of (n, c) is (n * 16 + i, c + 1); numbers wrap modulo 2^32.
uint32_t SubItemNumber(uint32_t number, uint32_t i) { return number * 16u + i; }

// One table with its index, its seed and its bound.
struct Indexed {
    ItemEntry* table;
    int32_t* count;
    int capacity;
    uint32_t* slots;
    int bits;
    uint32_t* seed;
    int runBound;
    uint32_t (*slot)(uint32_t number, uint8_t infoClass, uint32_t seed);
    bool overBound; // a run has passed the bound since the index was built
};

Indexed FilterIndexed()
{
    return {RegistryRoom.FilterTable, &RegistryRoom.FilterCount, kFilterCapacity, RegistryRoom.FilterIndex, kFilterIndexBits,
            &RegistryIndex.filterSeed, kFilterRunBound, FilterSlot, false};
}
Indexed ItemIndexed()
{
    return {RegistryRoom.ItemTable, &RegistryRoom.ItemCount, kItemCapacity, RegistryRoom.ItemIndex, kItemIndexBits,
            &RegistryIndex.itemSeed, kItemRunBound, ItemSlot, false};
}

// Puts table entry `entry` into the index at the first free slot from its
// own; returns the length of the run of used slots it is now part of. The
// index always has free slots (at most a quarter full), so both walks end.
int Insert(const Indexed& x, int32_t entry, uint32_t seed)
{
    const uint32_t mask = (1u << x.bits) - 1;
    const ItemEntry& e = x.table[entry];
    uint32_t h = x.slot(e.number, e.infoClass, seed);
    while (x.slots[h] != 0)
        h = (h + 1) & mask;
    x.slots[h] = uint32_t(entry + 1) * sizeof(ItemEntry);
    int run = 1;
    for (uint32_t b = (h - 1) & mask; x.slots[b] != 0; b = (b - 1) & mask)
        ++run;
    for (uint32_t f = (h + 1) & mask; x.slots[f] != 0; f = (f + 1) & mask)
        ++run;
    return run;
}

// Fills the index from the table with one seed; false as soon as a run
// passes the bound (the index then holds only part of the table).
bool BuildWith(const Indexed& x, uint32_t seed, bool stopPastBound)
{
    memset(x.slots, 0, sizeof(uint32_t) << x.bits);
    for (int32_t i = 0; i < *x.count; ++i)
        if (Insert(x, i, seed) > x.runBound && stopPastBound)
            return false;
    return true;
}

// Builds the index anew: the first seed that keeps every run within the
// bound, or failing all of them the first seed, runs as they come.
// At most kIndexSeeds tries, each ending at the first run past the bound.
void Rebuild(Indexed& x)
{
    for (uint32_t seed : kSeeds)
        if (BuildWith(x, seed, true)) {
            *x.seed = seed;
            x.overBound = false;
            return;
        }
    BuildWith(x, kSeeds[0], false);
    *x.seed = kSeeds[0];
    x.overBound = false;
}

// Add (number, class) to the table; the index answers whether the table
// holds the pair (it holds exactly the table's entries), and takes the new
// entry at once.
void Add(Indexed& x, uint32_t number, uint8_t infoClass)
{
    if (*x.count >= x.capacity)
        return;
    if (*x.count == 0)
        *x.seed = kSeeds[0]; // an empty index is empty under any seed
    if (IndexHas(x.slots, x.bits, x.slot(number, infoClass, *x.seed), x.table, number, infoClass))
        return;
    const int32_t entry = *x.count;
    x.table[entry].number = number;
    x.table[entry].infoClass = infoClass;
    ++*x.count;
    if (Insert(x, entry, *x.seed) > x.runBound)
        x.overBound = true;
}

} // namespace

int LongestRun(const uint32_t* slots, int bits)
{
    const int size = 1 << bits;
    int start = 0; // a free slot to start from, so that no run is cut in two
    while (start < size && slots[start] != 0)
        ++start;
    if (start == size)
        return size;
    int longest = 0, run = 0;
    for (int k = 1; k <= size; ++k) {
        if (slots[(start + k) & (size - 1)] != 0) {
            if (++run > longest)
                longest = run;
        } else {
            run = 0;
        }
    }
    return longest;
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
// Each pair costs a search of the index and, when new, its insertion; an
// index is built again only when a run has passed its bound (at most
// kIndexSeeds tries, each stopping at its first run past the bound, and
// for a set that defeats them all one full build).
extern "C" int32_t VXLAPI RegisterInfo(int32_t number, int32_t infoClass)
{
    if (infoClass < 0 || infoClass > kHighestClass)
        return 1;
    const uint32_t n = uint32_t(number);
    const uint8_t c = uint8_t(infoClass);
    Indexed filter = FilterIndexed();
    Indexed items = ItemIndexed();
    Add(filter, n, c);
    for (uint32_t i = 1; i <= kSubItems; ++i)
        Add(filter, SubItemNumber(n, i), uint8_t(c + 1));
    Add(items, n, c);
    if (filter.overBound)
        Rebuild(filter);
    if (items.overBound)
        Rebuild(items);
    return 1;
}

// Removal closes the table's gap, which moves the entries behind it: an
// index whose table changed is built again.
extern "C" int32_t VXLAPI CancelInfo(int32_t number, int32_t infoClass)
{
    if (infoClass < 0 || infoClass > kHighestClass)
        return 1;
    const uint32_t n = uint32_t(number);
    const uint8_t c = uint8_t(infoClass);
    int removed = RemoveEntry(RegistryRoom.FilterTable, &RegistryRoom.FilterCount, n, c);
    for (uint32_t i = 1; i <= kSubItems; ++i)
        removed |= RemoveEntry(RegistryRoom.FilterTable, &RegistryRoom.FilterCount, SubItemNumber(n, i), uint8_t(c + 1));
    if (removed) {
        Indexed filter = FilterIndexed();
        Rebuild(filter);
    }
    if (RemoveEntry(RegistryRoom.ItemTable, &RegistryRoom.ItemCount, n, c)) {
        Indexed items = ItemIndexed();
        Rebuild(items);
    }
    return 1;
}
