/* string.h for examples/Makefile.clang without a Windows SDK: msvcrt.dll's
 * string and memory functions (see windows.h here); each function is
 * listed in ../def/msvcrt.def. */
#ifndef VXL_NOSDK_STRING_H
#define VXL_NOSDK_STRING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void *__cdecl memset(void *destination, int value, size_t length);
void *__cdecl memcpy(void *destination, const void *source, size_t length);
void *__cdecl memmove(void *destination, const void *source, size_t length);
int __cdecl memcmp(const void *a, const void *b, size_t length);
void *__cdecl memchr(const void *memory, int value, size_t length);
size_t __cdecl strlen(const char *text);
char *__cdecl strcpy(char *destination, const char *source);
char *__cdecl strncpy(char *destination, const char *source, size_t length);
char *__cdecl strcat(char *destination, const char *source);
char *__cdecl strncat(char *destination, const char *source, size_t length);
int __cdecl strcmp(const char *a, const char *b);
int __cdecl strncmp(const char *a, const char *b, size_t length);
int __cdecl _stricmp(const char *a, const char *b);
int __cdecl _strnicmp(const char *a, const char *b, size_t length);
char *__cdecl strchr(const char *text, int c);
char *__cdecl strrchr(const char *text, int c);
char *__cdecl strstr(const char *text, const char *part);
size_t __cdecl strspn(const char *text, const char *set);
size_t __cdecl strcspn(const char *text, const char *set);
char *__cdecl strpbrk(const char *text, const char *set);
char *__cdecl strtok(char *text, const char *delimiters);
char *__cdecl _strdup(const char *text);
char *__cdecl strerror(int error);

#ifdef __cplusplus
}
#endif

#endif
