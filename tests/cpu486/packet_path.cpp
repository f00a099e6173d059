// The packet path on a 486 model: the digest test's two runs of each bench
// stream (tests/bench/packets_digest.cpp), staged packets through
// SelectRecords and received ones through ReceiveInfo's drain, against the
// pinned digests; run as `qemu-i386 -cpu 486 packet_path DIR`, DIR holding
// what make_streams wrote.
//
// The whole program is i486 code: the receiver and this file compiled as
// the shipped code is, the DLL's own block functions (runtime.cpp), no C
// library, no libgcc (Debian's i386 C library is i686 code). It starts at
// its own _start and reaches the system through int $0x80. In the card run
// a stand-in of the card's controller, below, answers the drain's port
// operations as the virtual card does for a card at rest (no delays, a
// FIFO that never fills: the runs hand it 120 packets at a time).
//
// Exit 0 when every digest matches, 1 on a mismatch or a fault of the run.
#include <stddef.h>
#include <stdint.h>

#include "include/vxlrcv.h"
#include "platform/host/port_io_host.h"
#include "receiver/delivery/delivery.h"
#include "receiver/frame/state.h"
#include "tests/bench/digest.h"

namespace {

// --- the system: Linux i386 system calls ---
constexpr int kSysExit = 1;
constexpr int kSysRead = 3;
constexpr int kSysWrite = 4;
constexpr int kSysOpen = 5;
constexpr int kSysClose = 6;
constexpr int kStdout = 1;
constexpr int kOpenReadOnly = 0;

int32_t System(int number, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0)
{
    int32_t result;
    __asm__ __volatile__("int $0x80" : "=a"(result) : "a"(number), "b"(a), "c"(b), "d"(c) : "memory");
    return result;
}

size_t Length(const char* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

void Print(const char* text) { System(kSysWrite, kStdout, uint32_t(text), uint32_t(Length(text))); }

void PrintHex(uint64_t value)
{
    char text[17];
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[i] = "0123456789abcdef"[value & 15];
    text[16] = 0;
    Print(text);
}

void PrintNumber(uint32_t value)
{
    char text[11];
    int i = 10;
    text[i] = 0;
    do {
        text[--i] = char('0' + value % 10);
        value /= 10;
    } while (value);
    Print(text + i);
}

// DIR/NAME into `path`; false when it does not fit.
bool JoinPath(char* path, size_t capacity, const char* dir, const char* name, const char* suffix)
{
    const char* const parts[] = {dir, "/", name, suffix};
    size_t n = 0;
    for (const char* part : parts)
        for (; *part; ++part) {
            if (n + 1 >= capacity)
                return false;
            path[n++] = *part;
        }
    path[n] = 0;
    return true;
}

// The whole file into `buffer`; its length, or -1 (said why) when it cannot
// be read or does not fit.
int32_t ReadWhole(const char* path, uint8_t* buffer, size_t capacity)
{
    const int32_t fd = System(kSysOpen, uint32_t(path), kOpenReadOnly);
    if (fd < 0) {
        Print(path), Print(": cannot open\n");
        return -1;
    }
    size_t length = 0;
    for (;;) {
        if (length == capacity) {
            Print(path), Print(": larger than the program's buffer\n");
            System(kSysClose, uint32_t(fd));
            return -1;
        }
        const int32_t got = System(kSysRead, uint32_t(fd), uint32_t(buffer + length), uint32_t(capacity - length));
        if (got < 0) {
            Print(path), Print(": read failed\n");
            System(kSysClose, uint32_t(fd));
            return -1;
        }
        if (got == 0)
            break;
        length += size_t(got);
    }
    System(kSysClose, uint32_t(fd));
    return int32_t(length);
}

// --- the streams ---
constexpr size_t kStreamCapacity = 100000; // packets; the longest stream has 60,000
uint8_t packets[kStreamCapacity * kPacketSize];
size_t packetCount;

constexpr int kBatch = 120; // packets per ReceiveInfo call, as the digest test runs

bool LoadPackets(const char* dir, const char* stream, const char* suffix)
{
    char path[512];
    if (!JoinPath(path, sizeof path, dir, stream, suffix)) {
        Print("stream path too long\n");
        return false;
    }
    const int32_t length = ReadWhole(path, packets, sizeof packets);
    if (length < 0)
        return false;
    if (length % kPacketSize != 0) {
        Print(path), Print(": not whole packets\n");
        return false;
    }
    packetCount = size_t(length) / kPacketSize;
    return true;
}

// The registrations of every run, from DIR/items.
constexpr int kItemRecord = 5;
uint8_t items[kItemCapacity * kItemRecord + 1];
int32_t itemsLength;

void RegisterItems()
{
    for (int32_t at = 0; at < itemsLength; at += kItemRecord) {
        const uint8_t* r = items + at;
        const uint32_t number = r[0] | uint32_t(r[1]) << 8 | uint32_t(r[2]) << 16 | uint32_t(r[3]) << 24;
        RegisterInfo(int32_t(number), r[4]);
    }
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
    for (size_t at = 0; at < packetCount; at += kBatch) {
        const size_t n = packetCount - at < size_t(kBatch) ? packetCount - at : size_t(kBatch);
        __builtin_memcpy(Lib.StagingBuffer + Lib.StagingLength, packets + at * kPacketSize, n * kPacketSize);
        Lib.StagingLength += int32_t(n * kPacketSize);
        do {
            SelectRecords();
            Fetch(Lib.DeliveredCount, d);
        } while (Lib.StagingLength != 0);
    }
    bench::DigestState(d);
    return d.value;
}

// --- the card's controller, as the drain sees it ---
// Its own names for what it models. Registers at the base: data (commands
// in, replies and packet bytes out) and status. A byte written is taken at
// once (accept bit); a reply's bytes are ready at once (reply bit) until
// the last is read. Command 1 replies 0 while packets wait, else 1 (end of
// data, the closing command follows); command 2 replies the oldest packet's
// 41 bytes; command 0 closes. The drain sends nothing else: any other byte,
// any other port, is counted as a fault of the run.
class StandInCard final : public PortHandler {
public:
    static constexpr uint16_t kBase = 0x2E0;
    static constexpr uint16_t kData = kBase;
    static constexpr uint16_t kStatus = kBase + 2;
    static constexpr uint8_t kTaken = 0x80;
    static constexpr uint8_t kReplyWaits = 0x20;
    static constexpr uint8_t kClose = 0, kAskStatus = 1, kSendPacket = 2;
    static constexpr uint8_t kMorePackets = 0x00, kEndThenClose = 0x01;
    static constexpr uint8_t kKind = 202; // what the data register reads with no reply waiting

    void Start(const uint8_t* stream)
    {
        fifo_ = stream;
        queued_ = 0;
        replyNext_ = replyEnd_ = 0;
        faults_ = 0;
    }
    // The next `n` packets of the stream join the FIFO.
    void Queue(size_t n) { queued_ += n; }
    size_t Pending() const { return queued_; }
    uint32_t Faults() const { return faults_; }

    void Out(uint16_t port, uint8_t value) override
    {
        if (port != kData) {
            ++faults_;
            return;
        }
        replyNext_ = replyEnd_ = 0; // a new command drops an unread reply
        switch (value) {
        case kClose:
            break;
        case kAskStatus:
            reply_[replyEnd_++] = queued_ != 0 ? kMorePackets : kEndThenClose;
            break;
        case kSendPacket:
            if (queued_ == 0) {
                ++faults_; // the drain asked after the end of data
                break;
            }
            __builtin_memcpy(reply_, fifo_, kPacketSize);
            replyEnd_ = kPacketSize;
            fifo_ += kPacketSize;
            --queued_;
            break;
        default:
            ++faults_;
            break;
        }
    }

    uint8_t In(uint16_t port) override
    {
        if (port == kStatus)
            return kTaken | (replyNext_ != replyEnd_ ? kReplyWaits : 0);
        if (port == kData)
            return replyNext_ != replyEnd_ ? reply_[replyNext_++] : kKind;
        ++faults_;
        return 0xFF;
    }

private:
    const uint8_t* fifo_ = nullptr; // the oldest packet waiting
    size_t queued_ = 0;
    uint8_t reply_[kPacketSize] = {};
    int replyNext_ = 0;
    int replyEnd_ = 0;
    uint32_t faults_ = 0;
};

constinit StandInCard card;

// False (said why) when the card saw a port operation the drain does not make.
bool CardDigest(uint64_t* value)
{
    ResetLibraryState();
    RegisterItems();
    card.Start(packets);
    SetPortHandler(&card);
    Lib.Settings.port = StandInCard::kBase;
    bench::Digest d;
    for (size_t at = 0; at < packetCount; at += kBatch) {
        card.Queue(packetCount - at < size_t(kBatch) ? packetCount - at : size_t(kBatch));
        do
            Fetch(ReceiveInfo(), d);
        while (card.Pending() != 0 || Lib.StagingLength != 0);
    }
    SetPortHandler(nullptr);
    if (card.Faults() != 0) {
        Print("the card saw "), PrintNumber(card.Faults()), Print(" port operations the drain does not make\n");
        return false;
    }
    bench::DigestState(d);
    *value = d.value;
    return true;
}

int Main(int argc, char** argv)
{
    if (argc != 2) {
        Print("usage: packet_path DIR\n");
        return 2;
    }
    const char* dir = argv[1];
    char path[512];
    if (!JoinPath(path, sizeof path, dir, "items", ""))
        return 1;
    itemsLength = ReadWhole(path, items, sizeof items);
    if (itemsLength <= 0 || itemsLength % kItemRecord != 0) {
        Print(path), Print(": not a list of items\n");
        return 1;
    }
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

} // namespace

// Static constructors: the shipped DLL runs none, and neither does this
// program; one in the code would be a fault there (the static check of the
// DLL fails on one), so a program that has one stops here.
extern "C" void (*__init_array_start[])();
extern "C" void (*__init_array_end[])();

extern "C" [[noreturn]] void StartProgram(uint32_t* stack)
{
    int status;
    if (__init_array_start != __init_array_end) {
        Print("a static constructor: not run\n");
        status = 1;
    } else {
        status = Main(int(stack[0]), reinterpret_cast<char**>(stack + 1));
    }
    System(kSysExit, uint32_t(status));
    __builtin_unreachable();
}

// The process's entry: the stack holds argc, then argv. Aligned to 16 bytes
// for the call, as the i386 System V ABI has it.
__asm__(".text\n"
        ".globl _start\n"
        "_start:\n"
        "  xorl %ebp, %ebp\n"
        "  movl %esp, %eax\n"
        "  andl $-16, %esp\n"
        "  subl $12, %esp\n"
        "  pushl %eax\n"
        "  call StartProgram\n"
        "  hlt\n");
