/* stdlib.h for examples/Makefile.clang without a Windows SDK: the part of
 * msvcrt.dll a program of Windows 95/98's time uses (see windows.h here);
 * each function is listed in ../def/msvcrt.def. */
#ifndef VXL_NOSDK_STDLIB_H
#define VXL_NOSDK_STDLIB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
#define RAND_MAX 0x7FFF

void *__cdecl malloc(size_t size);
void *__cdecl calloc(size_t count, size_t size);
void *__cdecl realloc(void *memory, size_t size);
void __cdecl free(void *memory);
int __cdecl atoi(const char *text);
long __cdecl atol(const char *text);
double __cdecl atof(const char *text);
long __cdecl strtol(const char *text, char **end, int base);
unsigned long __cdecl strtoul(const char *text, char **end, int base);
double __cdecl strtod(const char *text, char **end);
int __cdecl abs(int value);
long __cdecl labs(long value);
int __cdecl rand(void);
void __cdecl srand(unsigned int seed);
void __cdecl qsort(void *base, size_t count, size_t size, int(__cdecl *compare)(const void *, const void *));
void *__cdecl bsearch(const void *key, const void *base, size_t count, size_t size,
                      int(__cdecl *compare)(const void *, const void *));
char *__cdecl getenv(const char *name);
int __cdecl system(const char *command);
void __cdecl exit(int code);
void __cdecl abort(void);
int __cdecl atexit(void(__cdecl *function)(void));

#ifdef __cplusplus
}
#endif

#endif
