/* stdio.h for examples/Makefile.clang without a Windows SDK: msvcrt.dll's
 * standard I/O as Windows 98's MSVCRT.DLL has it (see windows.h here); each
 * function is listed in ../def/msvcrt.def. */
#ifndef VXL_NOSDK_STDIO_H
#define VXL_NOSDK_STDIO_H

#include <stdarg.h>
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

typedef long fpos_t;

__declspec(dllimport) extern FILE _iob[];
#define stdin (&_iob[0])
#define stdout (&_iob[1])
#define stderr (&_iob[2])

#define EOF (-1)
#define BUFSIZ 512
#define FILENAME_MAX 260
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#define _IOFBF 0x0000
#define _IOLBF 0x0040
#define _IONBF 0x0004

int __cdecl printf(const char *format, ...);
int __cdecl fprintf(FILE *stream, const char *format, ...);
int __cdecl sprintf(char *buffer, const char *format, ...);
int __cdecl _snprintf(char *buffer, size_t size, const char *format, ...);
int __cdecl vprintf(const char *format, va_list arguments);
int __cdecl vfprintf(FILE *stream, const char *format, va_list arguments);
int __cdecl vsprintf(char *buffer, const char *format, va_list arguments);
int __cdecl _vsnprintf(char *buffer, size_t size, const char *format, va_list arguments);
int __cdecl sscanf(const char *text, const char *format, ...);
int __cdecl fflush(FILE *stream);
FILE *__cdecl fopen(const char *name, const char *mode);
int __cdecl fclose(FILE *stream);
size_t __cdecl fread(void *buffer, size_t size, size_t count, FILE *stream);
size_t __cdecl fwrite(const void *buffer, size_t size, size_t count, FILE *stream);
char *__cdecl fgets(char *buffer, int size, FILE *stream);
int __cdecl fputs(const char *text, FILE *stream);
int __cdecl fgetc(FILE *stream);
int __cdecl fputc(int c, FILE *stream);
int __cdecl getc(FILE *stream);
int __cdecl putc(int c, FILE *stream);
int __cdecl getchar(void);
int __cdecl putchar(int c);
int __cdecl puts(const char *text);
int __cdecl ungetc(int c, FILE *stream);
int __cdecl fseek(FILE *stream, long offset, int origin);
long __cdecl ftell(FILE *stream);
void __cdecl rewind(FILE *stream);
int __cdecl feof(FILE *stream);
int __cdecl ferror(FILE *stream);
void __cdecl clearerr(FILE *stream);
int __cdecl setvbuf(FILE *stream, char *buffer, int mode, size_t size);
void __cdecl perror(const char *text);
int __cdecl remove(const char *name);
int __cdecl rename(const char *from, const char *to);
int __cdecl _fileno(FILE *stream);
int __cdecl _setmode(int file, int mode);

#ifdef __cplusplus
}
#endif

#endif
