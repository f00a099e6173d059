// The port instructions the fault frame and the port trap complete, from
// the opcode tables of the i386 manual: the byte forms only; the word and
// dword forms (ED, EF, E5, E7) and anything else are left to other handlers.
#include <gtest/gtest.h>

#include "platform/port_instruction.h"

namespace {

struct OpcodeCase {
    uint8_t code[2];
    int length;
    bool in;
    bool immediate;
};

TEST(PortInstruction, DecodesTheByteFormsAndNothingElse)
{
    const OpcodeCase cases[] = {
        {{0xEC, 0x00}, 1, true, false},  // in al,dx
        {{0xEE, 0x00}, 1, false, false}, // out dx,al
        {{0xE4, 0x61}, 2, true, true},   // in al,61h
        {{0xE6, 0x43}, 2, false, true},  // out 43h,al
        {{0xED, 0x00}, 0, false, false}, // in eax,dx
        {{0xEF, 0x00}, 0, false, false}, // out dx,eax
        {{0xE5, 0x61}, 0, false, false}, // in eax,61h
        {{0xE7, 0x43}, 0, false, false}, // out 43h,eax
        {{0xFA, 0x00}, 0, false, false}, // cli
        {{0x6C, 0x00}, 0, false, false}, // insb
    };
    for (const OpcodeCase& c : cases) {
        const PortInstruction op = DecodePortInstruction(c.code);
        EXPECT_EQ(op.length, c.length) << std::hex << int(c.code[0]);
        if (c.length != 0) {
            EXPECT_EQ(op.in, c.in) << std::hex << int(c.code[0]);
            EXPECT_EQ(op.immediate, c.immediate) << std::hex << int(c.code[0]);
        }
    }
}

} // namespace
