#include "tests/cpu486/freestanding.h"

namespace freestanding {

namespace {
constexpr int kStdout = 1;
constexpr int kOpenReadOnly = 0;

size_t Length(const char* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}
} // namespace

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

bool SameText(const char* a, const char* b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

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

int32_t ReadWhole(const char* path, uint8_t* buffer, size_t capacity)
{
    const int32_t fd = System(kSysOpen, uint32_t(path), kOpenReadOnly);
    if (fd < 0) {
        Print(path), Print(": cannot open\n");
        return -1;
    }
    size_t length = 0;
    int32_t got;
    do {
        if (length == capacity) {
            Print(path), Print(": larger than the program's buffer\n");
            got = -1;
            break;
        }
        got = System(kSysRead, uint32_t(fd), uint32_t(buffer + length), uint32_t(capacity - length));
        if (got < 0)
            Print(path), Print(": read failed\n");
        else
            length += size_t(got);
    } while (got > 0);
    System(kSysClose, uint32_t(fd));
    return got < 0 ? -1 : int32_t(length);
}

uint8_t streamPackets[kStreamCapacity * kPacketSize];
size_t streamPacketCount;

bool LoadPackets(const char* dir, const char* stream, const char* suffix)
{
    char path[512];
    if (!JoinPath(path, sizeof path, dir, stream, suffix)) {
        Print("stream path too long\n");
        return false;
    }
    const int32_t length = ReadWhole(path, streamPackets, sizeof streamPackets);
    if (length < 0)
        return false;
    if (length % kPacketSize != 0) {
        Print(path), Print(": not whole packets\n");
        return false;
    }
    streamPacketCount = size_t(length) / kPacketSize;
    return true;
}

Item items[kItemCapacity];
int itemCount;

bool LoadItems(const char* dir)
{
    constexpr int kRecord = 5; // number (4 bytes, little-endian), class
    uint8_t bytes[kItemCapacity * kRecord + 1];
    char path[512];
    if (!JoinPath(path, sizeof path, dir, "items", ""))
        return false;
    const int32_t length = ReadWhole(path, bytes, sizeof bytes);
    if (length <= 0 || length % kRecord != 0 || length / kRecord > kItemCapacity) {
        Print(path), Print(": not a list of items\n");
        return false;
    }
    itemCount = length / kRecord;
    for (int i = 0; i < itemCount; ++i) {
        const uint8_t* r = bytes + i * kRecord;
        items[i] = {r[0] | uint32_t(r[1]) << 8 | uint32_t(r[2]) << 16 | uint32_t(r[3]) << 24, r[4]};
    }
    return true;
}

} // namespace freestanding

// Static constructors: the shipped DLL runs none, and neither does this
// program; one in the code would be a fault there (the static check of the
// DLL fails on one), so a program that has one stops here.
extern "C" void (*__init_array_start[])();
extern "C" void (*__init_array_end[])();

extern "C" [[noreturn]] void StartProgram(uint32_t* stack)
{
    int status;
    if (&__init_array_start[0] != &__init_array_end[0]) {
        freestanding::Print("a static constructor: not run\n");
        status = 1;
    } else {
        status = Main(int(stack[0]), reinterpret_cast<char**>(stack + 1));
    }
    freestanding::System(freestanding::kSysExit, uint32_t(status));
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
