// The x86's one-byte port instructions, as a handler of the privileged-
// instruction fault finds them at the faulting address: in al,dx (EC);
// out dx,al (EE); in al,imm8 (E4); out imm8,al (E6), the port in the byte
// after the opcode. The library's fault frame completes them as an empty
// slot; the simulated PC's port trap hands them to the virtual card.
#ifndef VXL_PLATFORM_PORT_INSTRUCTION_H
#define VXL_PLATFORM_PORT_INSTRUCTION_H

#include <stdint.h>

constexpr uint8_t kOpInDx = 0xEC;
constexpr uint8_t kOpOutDx = 0xEE;
constexpr uint8_t kOpInImm = 0xE4;
constexpr uint8_t kOpOutImm = 0xE6;

struct PortInstruction {
    uint8_t length;    // bytes of the instruction; 0: not a port instruction
    bool in;           // a read into al (else a write of al)
    bool immediate;    // the port is the byte after the opcode (else dx)
};

inline PortInstruction DecodePortInstruction(const uint8_t* code)
{
    switch (code[0]) {
    case kOpInDx:
        return {1, true, false};
    case kOpOutDx:
        return {1, false, false};
    case kOpInImm:
        return {2, true, true};
    case kOpOutImm:
        return {2, false, true};
    default:
        return {0, false, false};
    }
}

#endif
