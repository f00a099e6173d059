/* string.h for examples/Makefile.clang without a Windows SDK: the part of
 * msvcrt.dll the examples use (see windows.h here). */
#ifndef VXL_NOSDK_STRING_H
#define VXL_NOSDK_STRING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void *__cdecl memset(void *destination, int value, size_t length);
void *__cdecl memcpy(void *destination, const void *source, size_t length);
int __cdecl memcmp(const void *a, const void *b, size_t length);
size_t __cdecl strlen(const char *text);

#ifdef __cplusplus
}
#endif

#endif
