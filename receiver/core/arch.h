// The one place that chooses between the receiver's i386 assembly (GCC on
// the 32-bit x86: the check value's steps, the packet decoding, the
// register convention of the internal calls) and the portable C++ every
// other build uses. VXL_FORCE_PORTABLE (the CMake option of that name)
// forces the portable path on a 32-bit build, so that both paths run
// there; the header and the code that includes it must see the same
// choice, so the option defines it for every target that links the
// receiver.
#ifndef VXL_RECEIVER_CORE_ARCH_H
#define VXL_RECEIVER_CORE_ARCH_H

#if defined(__i386__) && defined(__GNUC__) && !defined(VXL_FORCE_PORTABLE)
#define VXL_I386_ASM 1
#else
#define VXL_I386_ASM 0
#endif

#endif
