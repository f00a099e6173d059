// Calls a function with n 32-bit arguments pushed right to left and reports
// how far the stack pointer moved: 0 when the callee removed exactly its
// arguments (stdcall), 4 * n when it removed none (cdecl).
#ifndef VXL_TESTS_WIN_CALL_STDCALL_H
#define VXL_TESTS_WIN_CALL_STDCALL_H

#include <stdint.h>

extern "C" uint32_t __cdecl CallMeasured(const void* function, const uint32_t* args, int32_t count,
                                         int32_t* stackDelta);

#endif
