// The library's only way to the card: one byte out to a 16-bit port, one
// byte in from one.
//
// Windows build: the x86 `out` and `in` instructions, issued directly as the
// C runtime's _outp/_inp do on Windows 9x. Host build: calls routed to the
// handler attached with SetPortHandler (the virtual card in tests).
//
// PortFaultFrame: where the instructions are not allowed (NT-family Windows,
// Wine outside a trap) they raise EXCEPTION_PRIV_INSTRUCTION. A frame
// entered with EnterPortFaultFrame catches that fault: it completes the
// instruction as an empty ISA slot would (a read gives 0xFF, a write goes
// nowhere), counts the fault in the caller's flag and resumes after the
// instruction.
// Vectored handlers see the fault first, so a port trap keeps working.
// Any other exception passes on to the handlers further out; when one of
// them unwinds the stack past the frame (EXCEPTION_UNWINDING, or
// EXCEPTION_EXIT_UNWIND), the frame's `unwound` function runs once, in
// place of whatever would have left the frame normally, and the system
// takes the frame off the chain.
#ifndef VXL_PLATFORM_PORT_IO_H
#define VXL_PLATFORM_PORT_IO_H

#include <stdint.h>

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))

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

#else

// On a 32-bit host the arguments travel in registers, as close as a call
// comes to the DLL's `in` and `out` with the port in dx.
#if defined(__i386__)
#define VXL_HOST_PORT_CALL __attribute__((regparm(2)))
#else
#define VXL_HOST_PORT_CALL
#endif
VXL_HOST_PORT_CALL void PortOut(uint16_t port, uint8_t value);
VXL_HOST_PORT_CALL uint8_t PortIn(uint16_t port);

// The host's ports never fault.
struct PortFaultFrame {};
inline void EnterPortFaultFrame(PortFaultFrame*, volatile int32_t*, void (*)()) {}
inline void LeavePortFaultFrame(PortFaultFrame*) {}

#endif

#endif
