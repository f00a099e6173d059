// The packet path on a 486 model: the digest test's two runs of each bench
// stream (tests/bench/packets_digest.cpp), staged packets through
// SelectRecords and received ones through ReceiveInfo's drain, against the
// pinned digests; run as `qemu-i386 -cpu 486 packet_path DIR`, DIR holding
// what make_streams wrote.
//
// The whole program is i486 code: the receiver and this file compiled as
// the shipped code is, the DLL's own block functions (runtime.cpp), no C
// library, no libgcc (Debian's i386 C library is i686 code). In the card
// run the stand-in of the card's controller answers the drain through the
// host's port seam; the runs hand it 120 packets at a time, as the digest
// test hands the virtual card.
//
// Exit 0 when every digest matches, 1 on a mismatch or a fault of the run.
#include "include/vxlrcv.h"
#include "platform/host/port_io_host.h"
#include "receiver/config/config_state.h"
#include "receiver/delivery/delivery.h"
#include "receiver/dll/library_state.h"
#include "receiver/packets/packets.h"
#include "tests/bench/digest.h"
#include "tests/cpu486/freestanding.h"
#include "tests/cpu486/stand_in_card.h"

using namespace freestanding;

namespace {

void RegisterItems()
{
    for (int i = 0; i < itemCount; ++i)
        RegisterInfo(int32_t(items[i].number), items[i].infoClass);
}

void Fetch(int32_t count, bench::Digest& d)
{
    for (int32_t i = 0; i < count; ++i) {
        InfoRecord r;
        DataAcquisition(i, &r);
        d.Add(&r, sizeof r);
    }
}

uint64_t StagedDigest()
{
    ResetLibraryState();
    RegisterItems();
    bench::Digest d;
    for (size_t at = 0; at < streamPacketCount; at += size_t(bench::kBatch)) {
        const size_t n = BatchAt(at, size_t(bench::kBatch));
        __builtin_memcpy(PacketRoom.StagingBuffer + PacketRoom.StagingLength, streamPackets + at * kPacketSize, n * kPacketSize);
        PacketRoom.StagingLength += int32_t(n * kPacketSize);
        do {
            SelectRecords();
            Fetch(DeliveryRoom.DeliveredCount, d);
        } while (PacketRoom.StagingLength != 0);
    }
    bench::DigestState(d);
    return d.value;
}

constinit StandInCard card;

// False (said why) when the card saw a port operation the drain does not make.
bool CardDigest(uint64_t* value)
{
    ResetLibraryState();
    RegisterItems();
    card.Start(streamPackets);
    SetPortHandler(&card);
    ConfigRoom.Settings.port = StandInCard::kBase;
    bench::Digest d;
    for (size_t at = 0; at < streamPacketCount; at += size_t(bench::kBatch)) {
        card.Queue(BatchAt(at, size_t(bench::kBatch)));
        do
            Fetch(ReceiveInfo(), d);
        while (card.Pending() != 0 || PacketRoom.StagingLength != 0);
    }
    SetPortHandler(nullptr);
    if (card.OutsideDrain() != 0 || card.OutsideModel() != 0) {
        Print("the card saw "), PrintNumber(card.OutsideDrain() + card.OutsideModel());
        Print(" port operations the drain does not make\n");
        return false;
    }
    bench::DigestState(d);
    *value = d.value;
    return true;
}

} // namespace

int Main(int argc, char** argv)
{
    if (argc != 2) {
        Print("usage: packet_path DIR\n");
        return 2;
    }
    const char* dir = argv[1];
    if (!LoadItems(dir))
        return 1;
    int failures = 0;
    for (const bench::Pinned& p : bench::kPinned) {
        if (!LoadPackets(dir, p.stream, ".staged"))
            return 1;
        const uint64_t staged = StagedDigest();
        if (!LoadPackets(dir, p.stream, ".card"))
            return 1;
        uint64_t cardValue = 0;
        const bool ran = CardDigest(&cardValue);
        const bool ok = ran && staged == p.staged && cardValue == p.card;
        Print(ok ? "ok   " : "FAIL "), Print(p.stream), Print(" stream: staged "), PrintHex(staged);
        Print(" card "), PrintHex(cardValue), Print("\n");
        if (!ok) {
            Print("     pinned:          staged "), PrintHex(p.staged), Print(" card "), PrintHex(p.card), Print("\n");
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
