/* stdio.h for examples/Makefile.clang without a Windows SDK: the part of
 * msvcrt.dll's standard I/O the examples use (see windows.h here). */
#ifndef VXL_NOSDK_STDIO_H
#define VXL_NOSDK_STDIO_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* msvcrt.dll's FILE, 32 bytes on 32-bit x86, and its table of stdin,
 * stdout and stderr, _iob (__iob_func came later than Windows 98's
 * MSVCRT.DLL). */
typedef struct {
    char *ptr;
    int count;
    char *base;
    int flags;
    int file;
    int charbuf;
    int bufsiz;
    char *tmpfname;
} FILE;

__declspec(dllimport) extern FILE _iob[];
#define stdin (&_iob[0])
#define stdout (&_iob[1])
#define stderr (&_iob[2])

int __cdecl printf(const char *format, ...);
int __cdecl fprintf(FILE *stream, const char *format, ...);
int __cdecl sprintf(char *buffer, const char *format, ...);
int __cdecl fflush(FILE *stream);

#ifdef __cplusplus
}
#endif

#endif
