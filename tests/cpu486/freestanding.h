// What the programs run on the 486 model have in place of a C library:
// Linux i386 system calls through int $0x80, printing, whole files, the
// bench streams make_streams wrote, and the process's start (freestanding.cpp,
// which calls the program's Main and exits with its result).
#ifndef VXL_TESTS_CPU486_FREESTANDING_H
#define VXL_TESTS_CPU486_FREESTANDING_H

#include <stddef.h>
#include <stdint.h>

#include "receiver/port/card_resources.h"
#include "receiver/registry/registry.h"

// The program's own main; its result is the exit status.
int Main(int argc, char** argv);

namespace freestanding {

// Linux i386 system call numbers.
constexpr int kSysExit = 1;
constexpr int kSysRead = 3;
constexpr int kSysWrite = 4;
constexpr int kSysOpen = 5;
constexpr int kSysClose = 6;
constexpr int kSysOldMmap = 90;
constexpr int kSysRtSigaction = 174;
constexpr int kSysSetThreadArea = 243;

inline int32_t System(int number, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0)
{
    int32_t result;
    __asm__ __volatile__("int $0x80" : "=a"(result) : "a"(number), "b"(a), "c"(b), "d"(c), "S"(d) : "memory");
    return result;
}

void Print(const char* text);
void PrintHex(uint64_t value);
void PrintNumber(uint32_t value);
bool SameText(const char* a, const char* b);

// DIR/NAME+SUFFIX into `path`; false when it does not fit.
bool JoinPath(char* path, size_t capacity, const char* dir, const char* name, const char* suffix);

// The whole file into `buffer`; its length, or -1 (said why) when it cannot
// be read or does not fit.
int32_t ReadWhole(const char* path, uint8_t* buffer, size_t capacity);

// --- the bench streams (make_streams.cpp) ---
constexpr size_t kStreamCapacity = 100000; // packets; the longest stream has 60,000
extern uint8_t streamPackets[kStreamCapacity * kPacketSize];
extern size_t streamPacketCount;

// The packets of the card run's call that starts at packet AT: a batch, or
// what is left.
inline size_t BatchAt(size_t at, size_t batch)
{
    return streamPacketCount - at < batch ? streamPacketCount - at : batch;
}

// DIR/STREAM+SUFFIX into streamPackets; false (said why) when it fails.
bool LoadPackets(const char* dir, const char* stream, const char* suffix);

// The items every run registers, from DIR/items: number and class.
struct Item {
    uint32_t number;
    uint8_t infoClass;
};
extern Item items[kItemCapacity];
extern int itemCount;
bool LoadItems(const char* dir);

} // namespace freestanding

#endif
