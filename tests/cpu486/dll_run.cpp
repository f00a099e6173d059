// The shipped VxlRcv.dll itself on the 486 model: this program maps the
// file as Windows would (sections, base relocations), resolves its KERNEL32
// imports to stand-ins below, traps its in and out instructions (a user
// program's port instruction faults with SIGSEGV, under qemu-user too) and
// answers them with a stand-in card, gives it a thread block at fs for its
// exception frames, and drives its exports: DllMain, InitRcv, RegisterInfo,
// then for each bench stream the card run of the digest test, in lockstep
// with the receiver core linked into this program, whose card digest must
// match the pinned one. Every ReceiveInfo count, every record and the
// final TestResult of the DLL must equal the core's.
//
//   qemu-i386 -cpu 486 dll_run VxlRcv.dll DIR     (DIR: what make_streams wrote)
//
// Exit 0 when all agree, 1 on a difference or a fault.
#include "include/vxlrcv.h"
#include "platform/host/port_io_host.h"
#include "receiver/config/config_state.h"
#include "receiver/dll/library_state.h"
#include "receiver/packets/packets.h"
#include "tests/bench/digest.h"
#include "tests/cpu486/freestanding.h"
#include "tests/cpu486/stand_in_card.h"

using namespace freestanding;

#define STDCALL __attribute__((stdcall))

namespace {

uint32_t U16(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool Fail(const char* why)
{
    Print("dll_run: "), Print(why), Print("\n");
    return false;
}

// --- the KERNEL32 stand-ins: a driver that takes every request, a profile
// with no file (every read gives its default) ---
constexpr uintptr_t kDriverHandle = 0x5A5A0001;
constexpr uintptr_t kInvalidHandle = ~uintptr_t(0);
int driverOpens;

STDCALL void* CreateFileStandIn(const char* name, uint32_t, uint32_t, void*, uint32_t, uint32_t, void*)
{
    if (!SameText(name, "\\\\.\\VXLRCV.VXD"))
        return reinterpret_cast<void*>(kInvalidHandle);
    ++driverOpens;
    return reinterpret_cast<void*>(kDriverHandle);
}

STDCALL int32_t DeviceIoControlStandIn(void* device, uint32_t, void*, uint32_t, void*, uint32_t, uint32_t* returned,
                                       void*)
{
    if (reinterpret_cast<uintptr_t>(device) != kDriverHandle)
        return 0;
    if (returned)
        *returned = 0;
    return 1;
}

STDCALL uint32_t ProfileIntStandIn(const char*, const char*, int32_t defaultValue, const char*)
{
    return uint32_t(defaultValue);
}

STDCALL uint32_t ProfileStringStandIn(const char*, const char*, const char* defaultValue, char* buffer,
                                      uint32_t size, const char*)
{
    if (size == 0)
        return 0;
    uint32_t n = 0;
    for (; defaultValue && defaultValue[n] && n + 1 < size; ++n)
        buffer[n] = defaultValue[n];
    buffer[n] = 0;
    return n;
}

struct StandIn {
    const char* name;
    void* function;
};
const StandIn kStandIns[] = {
    {"CreateFileA", reinterpret_cast<void*>(&CreateFileStandIn)},
    {"DeviceIoControl", reinterpret_cast<void*>(&DeviceIoControlStandIn)},
    {"GetPrivateProfileIntA", reinterpret_cast<void*>(&ProfileIntStandIn)},
    {"GetPrivateProfileStringA", reinterpret_cast<void*>(&ProfileStringStandIn)},
};

bool SameNameIgnoringCase(const char* a, const char* b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    while (*a && lower(*a) == lower(*b))
        ++a, ++b;
    return *a == *b;
}

// --- the image ---
constexpr size_t kFileCapacity = 512 * 1024;
uint8_t file[kFileCapacity];
size_t fileLength;

struct Image {
    uint8_t* base = nullptr;
    uint32_t size = 0;
    uint32_t entry = 0;
    uint32_t exportRva = 0;
};

// RVA..RVA+length inside the image.
bool Inside(const Image& image, uint32_t rva, uint32_t length)
{
    return rva <= image.size && length <= image.size - rva;
}

// Fresh memory for every mapping (old mmap: its arguments in a block).
uint8_t* MapMemory(uint32_t size)
{
    constexpr uint32_t kReadWriteExecute = 7, kPrivateAnonymous = 0x22;
    const uint32_t arguments[6] = {0, size, kReadWriteExecute, kPrivateAnonymous, ~0u, 0};
    const int32_t at = System(kSysOldMmap, uint32_t(arguments));
    return uint32_t(at) > 0xFFFFF000u ? nullptr : reinterpret_cast<uint8_t*>(at);
}

bool Map(Image* image)
{
    constexpr uint32_t kHeadersRead = 24 + 96; // signature, file header, optional header to its directories
    if (fileLength < 0x40 + kHeadersRead || file[0] != 'M' || file[1] != 'Z')
        return Fail("not an MZ file");
    const uint32_t pe = U32(file + 0x3C);
    if (pe > fileLength - kHeadersRead || U32(file + pe) != 0x00004550 || U16(file + pe + 4) != 0x14C)
        return Fail("not a PE file for the i386");
    const uint32_t sections = U16(file + pe + 6);
    const uint32_t optionalSize = U16(file + pe + 20);
    const uint8_t* optional = file + pe + 24;
    if (U16(optional) != 0x10B || optionalSize < 96 + 6 * 8 || U32(optional + 92) < 6)
        return Fail("not a PE32 optional header with the directories used here");
    const uint32_t imageBase = U32(optional + 28);
    image->size = U32(optional + 56);
    image->entry = U32(optional + 16);
    const uint32_t headers = U32(optional + 60);
    const uint8_t* directories = optional + 96;
    image->exportRva = U32(directories + 0 * 8);
    if (pe + 24 + optionalSize + sections * 40 > fileLength || headers > fileLength || headers > image->size)
        return Fail("headers past the end of the file");
    image->base = MapMemory(image->size);
    if (!image->base)
        return Fail("no memory for the image");
    __builtin_memcpy(image->base, file, headers);
    for (uint32_t i = 0; i < sections; ++i) {
        const uint8_t* s = optional + optionalSize + i * 40;
        const uint32_t rva = U32(s + 12), virtualSize = U32(s + 8);
        uint32_t raw = U32(s + 16);
        const uint32_t from = U32(s + 20);
        if (raw > virtualSize && virtualSize != 0)
            raw = virtualSize; // the file's padding beyond the section
        if (from > fileLength || raw > fileLength - from || !Inside(*image, rva, raw))
            return Fail("a section outside the file or the image");
        __builtin_memcpy(image->base + rva, file + from, raw);
    }

    // Base relocations: every 32-bit address moves with the image.
    const uint32_t delta = uint32_t(image->base - reinterpret_cast<uint8_t*>(imageBase));
    const uint32_t relocRva = U32(directories + 5 * 8), relocSize = U32(directories + 5 * 8 + 4);
    if (!Inside(*image, relocRva, relocSize))
        return Fail("relocations outside the image");
    for (uint32_t at = 0; at + 8 <= relocSize;) {
        const uint8_t* block = image->base + relocRva + at;
        const uint32_t page = U32(block), blockSize = U32(block + 4);
        if (blockSize < 8 || blockSize > relocSize - at)
            return Fail("a bad relocation block");
        for (uint32_t e = 8; e + 2 <= blockSize; e += 2) {
            const uint32_t entry = U16(block + e);
            const uint32_t type = entry >> 12, rva = page + (entry & 0xFFF);
            if (type == 0) // padding
                continue;
            if (type != 3 || !Inside(*image, rva, 4))
                return Fail("a relocation other than a 32-bit address in the image");
            uint32_t* word = reinterpret_cast<uint32_t*>(image->base + rva);
            *word += delta;
        }
        at += blockSize;
    }

    // Imports: KERNEL32 only, each function by name, to its stand-in.
    const uint32_t importRva = U32(directories + 1 * 8);
    for (uint32_t d = importRva;; d += 20) {
        if (!Inside(*image, d, 20))
            return Fail("imports outside the image");
        const uint8_t* descriptor = image->base + d;
        const uint32_t nameRva = U32(descriptor + 12);
        if (nameRva == 0)
            break;
        if (!Inside(*image, nameRva, 1) ||
            !SameNameIgnoringCase(reinterpret_cast<const char*>(image->base + nameRva), "kernel32.dll"))
            return Fail("an import from a DLL other than KERNEL32");
        uint32_t lookup = U32(descriptor);
        const uint32_t addresses = U32(descriptor + 16);
        if (lookup == 0)
            lookup = addresses;
        for (uint32_t i = 0;; i += 4) {
            if (!Inside(*image, lookup + i, 4) || !Inside(*image, addresses + i, 4))
                return Fail("an import table outside the image");
            const uint32_t thunk = U32(image->base + lookup + i);
            if (thunk == 0)
                break;
            if ((thunk & 0x80000000u) || !Inside(*image, thunk + 2, 1))
                return Fail("an import by ordinal");
            const char* name = reinterpret_cast<const char*>(image->base + thunk + 2);
            void* function = nullptr;
            for (const StandIn& s : kStandIns)
                if (SameText(name, s.name))
                    function = s.function;
            if (!function) {
                Print("dll_run: KERNEL32 import without a stand-in: "), Print(name), Print("\n");
                return false;
            }
            *reinterpret_cast<void**>(image->base + addresses + i) = function;
        }
    }
    return true;
}

void* Export(const Image& image, const char* name)
{
    if (!Inside(image, image.exportRva, 40))
        return nullptr;
    const uint8_t* directory = image.base + image.exportRva;
    const uint32_t names = U32(directory + 24), functions = U32(directory + 28);
    const uint32_t nameTable = U32(directory + 32), ordinals = U32(directory + 36);
    for (uint32_t i = 0; i < names; ++i) {
        if (!Inside(image, nameTable + 4 * i, 4) || !Inside(image, ordinals + 2 * i, 2))
            return nullptr;
        const uint32_t nameRva = U32(image.base + nameTable + 4 * i);
        if (!Inside(image, nameRva, 1) || !SameText(reinterpret_cast<const char*>(image.base + nameRva), name))
            continue;
        const uint32_t index = U16(image.base + ordinals + 2 * i);
        if (!Inside(image, functions + 4 * index, 4))
            return nullptr;
        const uint32_t rva = U32(image.base + functions + 4 * index);
        return Inside(image, rva, 1) ? image.base + rva : nullptr;
    }
    return nullptr;
}

// --- the port trap ---
constinit StandInCard dllCard;
Image current;
uint32_t trapped;

// The kernel's rt_sigaction record, and the return from a handler.
struct SignalAction {
    void (*handler)(int, void*, void*);
    uint32_t flags;
    void (*restorer)();
    uint32_t mask[2];
};
extern "C" void ReturnFromSignal();
__asm__(".text\n"
        "ReturnFromSignal:\n"
        "  movl $173, %eax\n" // rt_sigreturn
        "  int $0x80\n");

// The i386 sigcontext's registers, after uc_flags, uc_link and uc_stack.
constexpr int kContextRegisters = 20 / 4;
constexpr int kEdx = 9, kEax = 11, kEip = 14;
// in al,dx; out dx,al; in al,imm8; out imm8,al.
constexpr uint8_t kInDx = 0xEC, kOutDx = 0xEE, kInImm = 0xE4, kOutImm = 0xE6;

void OnFault(int, void*, void* context)
{
    uint32_t* r = static_cast<uint32_t*>(context) + kContextRegisters;
    const uint8_t* at = reinterpret_cast<const uint8_t*>(r[kEip]);
    const bool inImage = at >= current.base && at < current.base + current.size - 1;
    const uint8_t op = inImage ? at[0] : 0;
    uint16_t port = uint16_t(r[kEdx]);
    if (op == kInImm || op == kOutImm)
        port = at[1];
    switch (op) {
    case kInDx:
    case kInImm:
        r[kEax] = (r[kEax] & ~0xFFu) | dllCard.In(port);
        break;
    case kOutDx:
    case kOutImm:
        dllCard.Out(port, uint8_t(r[kEax]));
        break;
    default:
        Print("dll_run: a fault at "), PrintHex(r[kEip]), Print(", not a port instruction of the DLL\n");
        System(kSysExit, 1);
    }
    r[kEip] += op == kInDx || op == kOutDx ? 1 : 2;
    ++trapped;
}

bool TrapPorts()
{
    constexpr int kSigsegv = 11;
    constexpr uint32_t kSigInfo = 4, kRestorer = 0x04000000;
    const SignalAction action = {&OnFault, kSigInfo | kRestorer, &ReturnFromSignal, {0, 0}};
    return System(kSysRtSigaction, kSigsegv, uint32_t(&action), 0, 8) == 0 || Fail("no SIGSEGV handler");
}

// The thread block at fs:0 that a Win32 thread has; the DLL chains its
// exception frames from its first word (-1: the chain's end).
uint32_t threadBlock[16] = {~0u};

bool SetThreadBlock()
{
    struct {
        uint32_t entry, base, limit, flags;
    } segment = {~0u, uint32_t(threadBlock), 0xFFFFF, 0x51}; // 32-bit, limit in pages, usable
    if (System(kSysSetThreadArea, uint32_t(&segment)) != 0)
        return Fail("no thread block segment");
    threadBlock[6] = uint32_t(threadBlock); // the block's own address
    const uint32_t selector = segment.entry * 8 + 3;
    __asm__ __volatile__("movw %w0, %%fs" : : "r"(selector));
    return true;
}

// --- the runs ---

struct Exports {
    int32_t(STDCALL* dllMain)(void*, uint32_t, void*);
    int32_t(STDCALL* initRcv)(void*, uint32_t);
    int32_t(STDCALL* registerInfo)(int32_t, int32_t);
    int32_t(STDCALL* receiveInfo)();
    int32_t(STDCALL* dataAcquisition)(int32_t, InfoRecord*);
    void(STDCALL* testResult)(int32_t*, int32_t*);
};

bool loadFailed; // the file cannot be loaded: no use trying the next stream

bool Load(Exports* e)
{
    loadFailed = true;
    if (!Map(&current))
        return false;
    e->dllMain = reinterpret_cast<decltype(e->dllMain)>(current.base + current.entry);
    e->initRcv = reinterpret_cast<decltype(e->initRcv)>(Export(current, "InitRcv"));
    e->registerInfo = reinterpret_cast<decltype(e->registerInfo)>(Export(current, "RegisterInfo"));
    e->receiveInfo = reinterpret_cast<decltype(e->receiveInfo)>(Export(current, "ReceiveInfo"));
    e->dataAcquisition = reinterpret_cast<decltype(e->dataAcquisition)>(Export(current, "DataAcquisition"));
    e->testResult = reinterpret_cast<decltype(e->testResult)>(Export(current, "TestResult"));
    if (!e->initRcv || !e->registerInfo || !e->receiveInfo || !e->dataAcquisition || !e->testResult)
        return Fail("an export missing");
    loadFailed = false;
    return true;
}

constinit StandInCard coreCard;

bool Differs(const char* what, size_t batch)
{
    Print("FAIL the DLL and the core differ: "), Print(what), Print(" in the batch at packet ");
    PrintNumber(uint32_t(batch)), Print("\n");
    return false;
}

// One stream's card run through a freshly loaded DLL and the core.
bool RunStream(const bench::Pinned& pinned)
{
    Exports dll;
    if (!Load(&dll))
        return false;
    dllCard.Start(streamPackets);
    trapped = 0;
    driverOpens = 0;
    constexpr uint32_t kProcessAttach = 1;
    if (!dll.dllMain(current.base, kProcessAttach, nullptr) || driverOpens != 1)
        return Fail("DllMain failed or did not open the driver");
    const int32_t init = dll.initRcv(nullptr, 0);
    if (init != StandInCard::kKind || dllCard.OutsideModel() != 0) {
        Print("dll_run: InitRcv gave "), PrintNumber(uint32_t(init)), Print(", not the card's kind\n");
        return false;
    }
    const uint32_t initPorts = trapped;
    dllCard.ResetCounts();

    ResetLibraryState();
    coreCard.Start(streamPackets);
    SetPortHandler(&coreCard);
    ConfigRoom.Settings.port = StandInCard::kBase;
    for (int i = 0; i < itemCount; ++i)
        if (dll.registerInfo(int32_t(items[i].number), items[i].infoClass) !=
            RegisterInfo(int32_t(items[i].number), items[i].infoClass))
            return Differs("RegisterInfo", 0);

    bench::Digest digest;
    uint32_t records = 0;
    for (size_t at = 0; at < streamPacketCount; at += size_t(bench::kBatch)) {
        const size_t n = BatchAt(at, size_t(bench::kBatch));
        coreCard.Queue(n);
        dllCard.Queue(n);
        do {
            const int32_t count = ReceiveInfo();
            if (dll.receiveInfo() != count)
                return Differs("ReceiveInfo", at);
            for (int32_t i = 0; i < count; ++i) {
                InfoRecord mine, theirs;
                const int32_t a = DataAcquisition(i, &mine), b = dll.dataAcquisition(i, &theirs);
                if (a != b || __builtin_memcmp(&mine, &theirs, sizeof mine) != 0) // the DLL's own memcmp
                    return Differs("a record", at);
                digest.Add(&mine, sizeof mine);
                ++records;
            }
        } while (coreCard.Pending() != 0 || PacketRoom.StagingLength != 0);
        if (dllCard.Pending() != 0)
            return Differs("the packets drained", at);
    }
    SetPortHandler(nullptr);
    int32_t packets[2], decoded[2];
    TestResult(&packets[0], &decoded[0]);
    dll.testResult(&packets[1], &decoded[1]);
    if (packets[0] != packets[1] || decoded[0] != decoded[1])
        return Differs("TestResult", streamPacketCount);
    if (dllCard.OutsideDrain() != 0 || dllCard.OutsideModel() != 0 || coreCard.OutsideDrain() != 0 ||
        coreCard.OutsideModel() != 0)
        return Fail("a port operation the drain does not make");
    bench::DigestState(digest);
    const bool pinnedOk = digest.value == pinned.card;
    Print(pinnedOk ? "ok   " : "FAIL "), Print(pinned.stream), Print(" stream: VxlRcv.dll handed out the core's ");
    PrintNumber(records), Print(" records, packets "), PrintNumber(uint32_t(packets[1])), Print(" decoded ");
    PrintNumber(uint32_t(decoded[1])), Print("; core card digest "), PrintHex(digest.value);
    Print(pinnedOk ? "" : ", not the pinned one"), Print("; port instructions trapped: ");
    PrintNumber(initPorts), Print(" in InitRcv, "), PrintNumber(trapped - initPorts), Print(" after\n");
    return pinnedOk;
}

} // namespace

int Main(int argc, char** argv)
{
    if (argc != 3) {
        Print("usage: dll_run VxlRcv.dll DIR\n");
        return 2;
    }
    const int32_t length = ReadWhole(argv[1], file, sizeof file);
    if (length < 0)
        return 1;
    fileLength = size_t(length);
    if (!LoadItems(argv[2]) || !TrapPorts() || !SetThreadBlock())
        return 1;
    int failures = 0;
    for (const bench::Pinned& p : bench::kPinned) {
        if (!LoadPackets(argv[2], p.stream, ".card"))
            return 1;
        if (!RunStream(p)) {
            if (loadFailed)
                return 1;
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
