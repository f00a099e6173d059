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
// selection searches for every record it looks at, at most an eighth). The
// table stays the truth; the index only says where in it to look: a used
// slot holds the byte offset of its entry past the table's start (the
// offset of the entry after it), 0 a free one, so that a probe is one load
// and the compares. A search ends at its pair or at the first free slot.
static_assert((1 << kFilterIndexBits) >= 4 * kFilterCapacity, "FilterIndex at most a quarter full");
static_assert((1 << kItemIndexBits) >= 8 * kItemCapacity, "ItemIndex at most an eighth full");

// The slots. Numbers are hexadecimal digit strings: registrations come in
// families whose members differ in one or two digits, or in four bits
// anywhere (items 2, 4, 8, 16 or 256 apart, each with its fifteen
// sub-items n * 16 + i). NibbleFold, the exclusive or of a word's nibbles,
// puts bit b of the word at bit b mod 4, so that any four adjacent bits of
// a number land on four different bits of the fold: sixteen members that
// differ in four adjacent bits fold to sixteen different values.
//
// FilterIndex (10 bits): the number's last digit d times 64, so that the
// fifteen sub-items of an item lie 64 slots apart across the whole index;
// the fold of the digits before it, times 4, so that the sixteen items of
// a family (and so their sub-item groups) lie in sixteen lanes 4 apart; the
// class in the low bits, so that an item (class c) and its sub-items (class
// c + 1) never share a slot. Any such family of sixteen items fills 256
// different slots, each a run of at most two. A shift, an exclusive or or
// an add each, no multiply: a multiply takes a 486 13 to 42 clocks.
//
// ItemIndex (7 bits): the fold of the whole number times 8, the class in
// the low bits: sixteen items that differ in four adjacent bits take
// sixteen slots 8 apart.
//
// The seed is added before the fold: 0 for every set those families make.
// An index whose longest run of used slots grows past its bound is built
// again with the next of a few fixed seeds (below).
inline uint32_t NibbleFold(uint32_t x)
{
    x ^= x >> 16;
    x ^= x >> 8;
    x ^= x >> 4;
    return x & 15;
}
inline uint32_t FilterSlot(uint32_t number, uint8_t infoClass, uint32_t seed)
{
    return (((number & 15) << 6) ^ (NibbleFold((number >> 4) + seed) << 2) ^ infoClass) &
           ((1u << kFilterIndexBits) - 1);
}
inline uint32_t ItemSlot(uint32_t number, uint8_t infoClass, uint32_t seed)
{
    return ((NibbleFold(number + seed) << 3) ^ infoClass) & ((1u << kItemIndexBits) - 1);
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
    return IndexHas(Lib.FilterIndex, kFilterIndexBits, FilterSlot(number, infoClass, RegistryIndex.filterSeed),
                    Lib.FilterTable, number, infoClass);
}
inline bool InItemTable(uint32_t number, uint8_t infoClass)
{
    return IndexHas(Lib.ItemIndex, kItemIndexBits, ItemSlot(number, infoClass, RegistryIndex.itemSeed),
                    Lib.ItemTable, number, infoClass);
}

// The longest run of used slots in an index of 2^bits slots (the index
// wraps round), for the tests and the bounds above.
int LongestRun(const uint32_t* slots, int bits);

#endif
