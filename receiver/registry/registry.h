// The registration tables, ItemTable and FilterTable: their operations and
// the membership index beside each.
#ifndef VXL_RECEIVER_REGISTRY_REGISTRY_H
#define VXL_RECEIVER_REGISTRY_REGISTRY_H

#include <stdint.h>

constexpr int kItemCapacity = 16;    // ItemTable entries
constexpr int kFilterCapacity = 256; // FilterTable entries
constexpr int kItemIndexBits = 7;    // ItemIndex: 128 slots for 16 entries
constexpr int kFilterIndexBits = 10; // FilterIndex: 1024 slots for 256 entries

// One (number, class) pair of ItemTable or FilterTable.
struct ItemEntry {
    uint32_t number;
    uint8_t infoClass;
};

// The registration tables, written by RegisterInfo and CancelInfo alone.
struct RegistryState {
    ItemEntry ItemTable[kItemCapacity] = {};
    int32_t ItemCount = 0;
    ItemEntry FilterTable[kFilterCapacity] = {};
    int32_t FilterCount = 0;
    // Membership index of each table ((entry index + 1) * 8 per used slot,
    // 0 free; below).
    uint32_t ItemIndex[1 << kItemIndexBits] = {};
    uint32_t FilterIndex[1 << kFilterIndexBits] = {};
};

extern RegistryState RegistryRoom;

// Records of classes 4 and 5 are kept and handed out without registration.
constexpr bool IsOpenClass(uint8_t infoClass) { return infoClass == 4 || infoClass == 5; }

// Table operations: 1 when the table changed, 0 otherwise.
int AddEntry(ItemEntry* table, int32_t* count, int capacity, uint32_t number, uint8_t infoClass);
int RemoveEntry(ItemEntry* table, int32_t* count, uint32_t number, uint8_t infoClass);
bool HasEntry(const ItemEntry* table, int32_t count, uint32_t number, uint8_t infoClass);

// The membership index beside a table: an open-addressed hash set of the
// table's entries, linear probing, at most a quarter full (ItemIndex, which
// selection searches for every record it looks at, at most an eighth). The
// table stays the truth; the index only says where in it to look: a used
// slot holds the byte offset of its entry past the table's start (the
// offset of the entry after it), 0 a free one, so that a probe is one load
// and the compares. A search ends at its pair or at the first free slot.
static_assert((1 << kFilterIndexBits) >= 4 * kFilterCapacity, "FilterIndex at most a quarter full");
static_assert((1 << kItemIndexBits) >= 8 * kItemCapacity, "ItemIndex at most an eighth full");

// The slots. Numbers are hexadecimal digit strings: registrations come in
// families whose members differ in one or two digits, or in four adjacent
// bits anywhere (items 2, 4, 8, 16 or 256 apart, each with its fifteen
// sub-items n * 16 + i). NibbleFolds, three shifts and exclusive ors, gives
// in bits 0-3 the exclusive or of all the word's nibbles, in bits 4-7 that
// of all but the lowest: bit b of the word lands on bit b mod 4 of each,
// so any four adjacent bits land on four different bits, and sixteen
// members that differ in four adjacent bits fold to sixteen values.
//
// FilterIndex (10 bits), for a number with last digit d and the fold g of
// the digits before it: the row, bits 6-9, is d ^ g (fold bits 0-3), the
// lane, bits 2-5, is g (fold bits 4-7), the class is in bits 0-1. The
// fifteen sub-items n * 16 + i of an item share its lane and take fifteen
// different rows, 64 slots apart across the whole index; the sixteen items
// of a family (so their sub-item groups) take sixteen lanes 4 apart; an
// item (class c) and its sub-items (class c + 1) never share a slot. Any
// such family of sixteen items fills 256 different slots, in runs of at
// most two. Numbers of random sets spread as a random hash spreads them.
//
// ItemIndex (7 bits): the fold of all digits times 8, the class in the low
// bits: sixteen items that differ in four adjacent bits take sixteen slots
// 8 apart.
//
// Shifts, exclusive ors and an add, no multiply: a multiply takes a 486 13
// to 42 clocks. The seed is added to the number first: 0 for every set
// those families make; an index whose longest run of used slots grows past
// its bound is built again with the next of a few fixed seeds (below).
inline uint32_t NibbleFolds(uint32_t x)
{
    x ^= x >> 16;
    x ^= x >> 8;
    x ^= x >> 4;
    return x;
}
inline uint32_t FilterSlot(uint32_t number, uint8_t infoClass, uint32_t seed)
{
    const uint32_t f = NibbleFolds(number + seed);
    return ((f << 6) ^ ((f >> 2) & 0x3C) ^ infoClass) & ((1u << kFilterIndexBits) - 1);
}
inline uint32_t ItemSlot(uint32_t number, uint8_t infoClass, uint32_t seed)
{
    return ((NibbleFolds(number + seed) << 3) ^ infoClass) & ((1u << kItemIndexBits) - 1);
}

// Worst case. Each index is built so that no run of used slots is longer
// than its bound (8 in FilterIndex, 4 in ItemIndex): a search that finds
// its pair takes at most the bound in probes, one that does not at most the
// bound + 1, whatever the set. An entry added to the table goes into the
// index at once (RegisterInfo rebuilds nothing); when the run it joins
// passes the bound, or when CancelInfo has moved entries, the index is
// built again, trying the seeds in order until one keeps every run within
// the bound. A set for which none of the kIndexSeeds does (only a set built
// to collide under each of them) keeps the first seed: a search then takes
// at most as many probes as the table has entries, plus one (257 in
// FilterIndex, 17 in ItemIndex), no more than a scan of the table.
constexpr int kFilterRunBound = 8;
constexpr int kItemRunBound = 4;
constexpr int kIndexSeeds = 8;

// The seeds the indexes are built with now (owned by registry.cpp).
struct RegistryIndexState {
    uint32_t filterSeed;
    uint32_t itemSeed;
};
extern RegistryIndexState RegistryIndex;

inline bool IndexHas(const uint32_t* slots, int bits, uint32_t slot, const ItemEntry* table, uint32_t number,
                     uint8_t infoClass)
{
    const uint32_t mask = (1u << bits) - 1;
    const uint8_t* const past = reinterpret_cast<const uint8_t*>(table) - sizeof(ItemEntry);
    for (uint32_t h = slot;; h = (h + 1) & mask) {
        const uint32_t at = slots[h];
        if (at == 0)
            return false;
        const ItemEntry& e = *reinterpret_cast<const ItemEntry*>(past + at);
        if (e.number == number && e.infoClass == infoClass)
            return true;
    }
}

inline bool InFilterTable(uint32_t number, uint8_t infoClass)
{
    return IndexHas(RegistryRoom.FilterIndex, kFilterIndexBits, FilterSlot(number, infoClass, RegistryIndex.filterSeed),
                    RegistryRoom.FilterTable, number, infoClass);
}
inline bool InItemTable(uint32_t number, uint8_t infoClass)
{
    return IndexHas(RegistryRoom.ItemIndex, kItemIndexBits, ItemSlot(number, infoClass, RegistryIndex.itemSeed),
                    RegistryRoom.ItemTable, number, infoClass);
}

// The longest run of used slots in an index of 2^bits slots (the index
// wraps round), for the tests and the bounds above.
int LongestRun(const uint32_t* slots, int bits);

#endif
