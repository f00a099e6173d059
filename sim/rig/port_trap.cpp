#include "sim/rig/port_trap.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

PortHandler* volatile device = nullptr;
PVOID handlerHandle = nullptr;
volatile LONG accesses = 0;

constexpr unsigned char kInAlDx = 0xEC;
constexpr unsigned char kOutDxAl = 0xEE;
constexpr unsigned char kInAlImm = 0xE4;
constexpr unsigned char kOutImmAl = 0xE6;
constexpr unsigned char kFloating = 0xFF;

unsigned char Read(unsigned short port) { return device ? device->In(port) : kFloating; }

void Write(unsigned short port, unsigned char value)
{
    if (device)
        device->Out(port, value);
}

LONG CALLBACK Emulate(EXCEPTION_POINTERS* info)
{
    if (info->ExceptionRecord->ExceptionCode != EXCEPTION_PRIV_INSTRUCTION)
        return EXCEPTION_CONTINUE_SEARCH;
    CONTEXT* cpu = info->ContextRecord;
    const unsigned char* code = reinterpret_cast<const unsigned char*>(cpu->Eip);
    unsigned short dx = static_cast<unsigned short>(cpu->Edx & 0xFFFF);
    unsigned char al = static_cast<unsigned char>(cpu->Eax & 0xFF);
    switch (code[0]) {
    case kInAlDx:
        cpu->Eax = (cpu->Eax & ~0xFFul) | Read(dx);
        cpu->Eip += 1;
        break;
    case kOutDxAl:
        Write(dx, al);
        cpu->Eip += 1;
        break;
    case kInAlImm:
        cpu->Eax = (cpu->Eax & ~0xFFul) | Read(code[1]);
        cpu->Eip += 2;
        break;
    case kOutImmAl:
        Write(code[1], al);
        cpu->Eip += 2;
        break;
    default:
        return EXCEPTION_CONTINUE_SEARCH;
    }
    InterlockedIncrement(&accesses);
    return EXCEPTION_CONTINUE_EXECUTION;
}

} // namespace

bool InstallPortTrap(PortHandler* d)
{
    device = d;
    if (!handlerHandle)
        handlerHandle = AddVectoredExceptionHandler(1, Emulate);
    return handlerHandle != nullptr;
}

void SetTrapDevice(PortHandler* d) { device = d; }

unsigned long TrappedAccesses() { return static_cast<unsigned long>(accesses); }
