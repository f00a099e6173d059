// The port instructions and the fault frame on Windows (i386): the x86
// `out` and `in` instructions, issued directly as the C runtime's _outp/_inp
// do on Windows 9x, and PortFaultFrame on the fs:0 exception chain. Included
// through platform/port_io.h, which says what both platforms offer.
#ifndef VXL_PLATFORM_WIN32_PORT_IO_H
#define VXL_PLATFORM_WIN32_PORT_IO_H

#include <stdint.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/port_instruction.h"

static inline void PortOut(uint16_t port, uint8_t value)
{
    __asm__ __volatile__("outb %0, %1" : : "a"(value), "Nd"(port));
}

static inline uint8_t PortIn(uint16_t port)
{
    uint8_t value;
    __asm__ __volatile__("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

// An exception registration record of the fs:0 chain, with the flag to set
// and what to run when the stack is unwound past it.
struct PortFaultFrame {
    PortFaultFrame* next;
    void* handler;
    volatile int32_t* faulted;
    void (*unwound)();
};

inline EXCEPTION_DISPOSITION __cdecl PortFaultHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT* cpu, void*)
{
    PortFaultFrame* owner = static_cast<PortFaultFrame*>(frame);
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
        // A handler further out took an exception raised inside the frame:
        // its owner ends here, without running its own way out.
        owner->unwound();
        return ExceptionContinueSearch;
    }
    if (record->ExceptionCode != EXCEPTION_PRIV_INSTRUCTION)
        return ExceptionContinueSearch;
    const PortInstruction op = DecodePortInstruction(reinterpret_cast<const uint8_t*>(cpu->Eip));
    if (op.length == 0)
        return ExceptionContinueSearch;
    if (op.in)
        cpu->Eax = (cpu->Eax & ~DWORD(0xFF)) | 0xFF;
    cpu->Eip += op.length;
    *owner->faulted = *owner->faulted + 1; // a count: see QueryAndReadPacket
    return ExceptionContinueExecution;
}

// The frame lives in the caller's stack frame and is left before that
// returns, or unwound by the system.
inline void EnterPortFaultFrame(PortFaultFrame* frame, volatile int32_t* faulted, void (*unwound)())
{
    frame->handler = reinterpret_cast<void*>(&PortFaultHandler);
    frame->faulted = faulted;
    frame->unwound = unwound;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(frame->next) : : "memory");
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(frame) : "memory");
}

inline void LeavePortFaultFrame(PortFaultFrame* frame)
{
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(frame->next) : "memory");
}

#endif
