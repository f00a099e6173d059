/* stdlib.h for examples/Makefile.clang without a Windows SDK: the part of
 * msvcrt.dll the examples use (see windows.h here). */
#ifndef VXL_NOSDK_STDLIB_H
#define VXL_NOSDK_STDLIB_H

#ifdef __cplusplus
extern "C" {
#endif

int __cdecl atoi(const char *text);
void __cdecl exit(int code);

#ifdef __cplusplus
}
#endif

#endif
