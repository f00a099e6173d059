/* time.h for examples/Makefile.clang without a Windows SDK: msvcrt.dll's
 * time functions as Windows 98's MSVCRT.DLL has them, with a 32-bit time_t
 * (see windows.h here); each is listed in ../def/msvcrt.def. */
#ifndef VXL_NOSDK_TIME_H
#define VXL_NOSDK_TIME_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef long time_t;
typedef long clock_t;
#define CLOCKS_PER_SEC 1000

struct tm {
    int tm_sec;
    int tm_min;
    int tm_hour;
    int tm_mday;
    int tm_mon;
    int tm_year;
    int tm_wday;
    int tm_yday;
    int tm_isdst;
};

time_t __cdecl time(time_t *now);
clock_t __cdecl clock(void);
double __cdecl difftime(time_t end, time_t start);
time_t __cdecl mktime(struct tm *time);
struct tm *__cdecl localtime(const time_t *time);
struct tm *__cdecl gmtime(const time_t *time);
size_t __cdecl strftime(char *buffer, size_t size, const char *format, const struct tm *time);
char *__cdecl ctime(const time_t *time);
char *__cdecl asctime(const struct tm *time);

#ifdef __cplusplus
}
#endif

#endif
