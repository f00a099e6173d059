#include "sim/wine/port_trap.h"

#include "platform/port_instruction.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

PortHandler* volatile device = nullptr;
PVOID handlerHandle = nullptr;
volatile LONG accesses = 0;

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
    const uint8_t* code = reinterpret_cast<const uint8_t*>(cpu->Eip);
    const PortInstruction op = DecodePortInstruction(code);
    if (op.length == 0)
        return EXCEPTION_CONTINUE_SEARCH;
    const unsigned short port = op.immediate ? code[1] : static_cast<unsigned short>(cpu->Edx & 0xFFFF);
    if (op.in)
        cpu->Eax = (cpu->Eax & ~0xFFul) | Read(port);
    else
        Write(port, static_cast<unsigned char>(cpu->Eax & 0xFF));
    cpu->Eip += op.length;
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
