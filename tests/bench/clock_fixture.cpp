// A fixed instruction mix for the i486 clock estimate's test
// (tests/bench/i486_clocks_test.py): vxl_clock_fixture, called 100 times,
// runs the instructions below, whose clocks the test works out by hand. Two
// bytes of data after a jump throw a disassembler off the instruction
// after them, as a jump table in the code does. The instructions after the
// string move have prefix values where no prefix is (in the ModRM byte, in
// a displacement) and one real operand-size prefix.
#include <cstdint>

extern "C" uint32_t vxl_clock_source[4];
extern "C" uint32_t vxl_clock_target[4];
uint32_t vxl_clock_source[4] = {1, 2, 3, 4};
uint32_t vxl_clock_target[4];

asm(R"(
    .text
    .globl vxl_clock_port
    .type vxl_clock_port, @function
vxl_clock_port:
    ret
    .size vxl_clock_port, . - vxl_clock_port
    .globl vxl_clock_fixture
    .type vxl_clock_fixture, @function
vxl_clock_fixture:
    pushl %esi
    pushl %edi
    movl $10, %ecx
    xorl %eax, %eax
1:  addl 12(%esp), %eax
    decl %ecx
    jnz 1b
    movzbl %al, %edx
    shll $2, %edx
    shrl $1, %edx
    call vxl_clock_port
    jmp 2f
    .byte 0x8d, 0x84
2:  movl $vxl_clock_source, %esi
    movl $vxl_clock_target, %edi
    movl $4, %ecx
    rep movsl
    movl %esi, %eax
    movl %eax, %esi
    leal 0x12366(%ebx), %eax
    movw %ax, vxl_clock_target
    popl %edi
    popl %esi
    ret
    .size vxl_clock_fixture, . - vxl_clock_fixture
)");

extern "C" uint32_t vxl_clock_fixture(uint32_t);

int main()
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 100; ++i)
        sum += vxl_clock_fixture(i);
    return sum == 0xFFFFFFFF ? 1 : 0;
}
