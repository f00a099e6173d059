// The library's internal calls on the packet path take their arguments in
// registers on the 32-bit x86 (eax, edx, ecx: GCC's regparm, the register
// convention 486 compilers of the day offered as well): no pushes, no stack
// clean-up after the call. Only the library calls them; the exports keep
// stdcall, and a function declared with it is defined with it.
#ifndef VXL_RECEIVER_FRAME_CALLS_H
#define VXL_RECEIVER_FRAME_CALLS_H

#if defined(__i386__) && defined(__GNUC__) && !defined(VXL_FORCE_PORTABLE)
#define VXL_REGCALL __attribute__((regparm(3)))
#else
#define VXL_REGCALL
#endif

#endif
