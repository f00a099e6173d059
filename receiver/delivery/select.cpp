// Record selection and delivery: ReceiveInfo (the drain, then the
// selection pass), which extracted records reach the application, and
// their hand-over by DataAcquisition.
#include "receiver/delivery/delivery.h"

#include "include/vxlrcv.h"
#include "receiver/core/calls.h"
#include "receiver/packets/packets.h"
#include "receiver/port/card_port.h"
#include "receiver/registry/registry.h"

namespace {

constexpr uint8_t kListedClass = 3;     // class 3: numbers from 512 on are delivered unregistered
constexpr uint32_t kListedFrom = 512;

// The rules leave out a record of class 0 to 2, or of class 3 below 512,
// that is not in FilterTable; no such record is in RecordTable here: the
// pass that just filled it stored only records of classes 4 and 5 and
// records in FilterTable, with the same tables. Of the rest, a record in
// ItemTable is chosen when it is whole (Segmented 0); one not in it by its
// class: classes 4 and 5 always, class 3 from 512 on unless it is one part
// of a larger whole (Segmented 1), no other class. So a whole record of
// classes 4 and 5, or of class 3 from 512 on (most of a broadcast), is
// chosen whether it is in ItemTable or not: no search for it.
// The records that need the search: not whole, or of the other classes.
VXL_REGCALL __attribute__((noinline)) bool ChosenSearched(const InfoRecord& r)
{
    const uint32_t c = r.Class;
    const uint32_t n = r.Number;
    const uint8_t segmented = r.Segmented;
    if (segmented == 0)
        return InItemTable(n, c);
    if (InItemTable(n, c))
        return false;
    if (c == kListedClass)
        return n >= kListedFrom && segmented != 1;
    return IsOpenClass(c);
}

[[gnu::always_inline]] inline bool Chosen(const InfoRecord& r)
{
    const uint32_t c = r.Class;
    if (r.Segmented == 0 && (c == kListedClass ? r.Number >= kListedFrom : IsOpenClass(c)))
        return true;
    return ChosenSearched(r);
}

// Each RecordTable entry's address, so that DataAcquisition finds a record
// by one load where index * 57 takes three instructions and a fourth for the
// table's address.
struct RecordAddresses {
    const InfoRecord* at[kRecordCapacity];
};
constexpr RecordAddresses MakeRecordAddresses()
{
    RecordAddresses a{};
    for (int i = 0; i < kRecordCapacity; ++i)
        a.at[i] = &PacketRoom.RecordTable[i];
    return a;
}
constexpr RecordAddresses kRecordAt = MakeRecordAddresses();

} // namespace

void SelectRecords()
{
    DeliveryRoom.DeliveredCount = 0;
    EmptyRecordTable();
    if (!ExtractRecords())
        return;
    // Up to the first record left out each record chosen stays where it is;
    // from there on each one moves down to its place in the list as it is
    // found: the list rises strictly, so no entry is overwritten before it
    // has been looked at.
    const InfoRecord* r = PacketRoom.RecordTable;
    const InfoRecord* const end = r + PacketRoom.RecordCount;
    int32_t i = 0;
    for (; r != end && Chosen(*r); ++r, ++i)
        DeliveryRoom.DeliveryList[i] = i;
    int32_t delivered = i;
    if (r != end)
        for (++r, ++i; r != end; ++r, ++i)
            if (Chosen(*r)) {
                DeliveryRoom.DeliveryList[delivered] = i;
                MoveRecordDown(delivered, r);
                ++delivered;
            }
    DeliveryRoom.DeliveredCount = delivered;
}

extern "C" int32_t VXLAPI ReceiveInfo(void)
{
    {
        PortCall call;
        DrainCard();
    }
    SelectRecords();
    return DeliveryRoom.DeliveredCount;
}

extern "C" int32_t VXLAPI DataAcquisition(int32_t index, InfoRecord* record)
{
    // DeliveredCount is never negative: one unsigned compare rules out an
    // index below 0 as well as one past the records (and a count of 0).
    if (record == nullptr || uint32_t(index) >= uint32_t(DeliveryRoom.DeliveredCount))
        return 0;
    MoveRecord(record, kRecordAt.at[index]);
    return 1;
}
