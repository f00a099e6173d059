/* crt0.c: what Microsoft's C runtime library adds to a console program, for
 * linking the kit's C examples against msvcrt.dll without Visual C++
 * (examples/Makefile.clang): the entry point, which fetches the arguments
 * from msvcrt.dll, calls main and exits with its result; the stack cookie
 * that /GS code checks; and __acrt_iob_func, through which a newer SDK's
 * <stdio.h> reaches stdout and stderr. Everything it imports is in the
 * MSVCRT.DLL of Windows 98. */
/* As Microsoft's runtime does: a link without /nodefaultlib takes KERNEL32 too. */
#pragma comment(lib, "kernel32.lib")

typedef struct {
    int newMode;
} StartupInfo;

/* msvcrt.dll's FILE and _iob, exit: this directory's own declarations. */
#include "stdio.h"
#include "stdlib.h"

int __cdecl __getmainargs(int *argc, char ***argv, char ***env, int expandWildcards, StartupInfo *info);
int __cdecl main(int argc, char **argv);

unsigned int __security_cookie = 0xBB40E64Eu;

void __fastcall __security_check_cookie(unsigned int cookie)
{
    if (cookie != __security_cookie)
        exit(255);
}

FILE *__cdecl __acrt_iob_func(unsigned int index)
{
    return &_iob[index];
}

void __cdecl mainCRTStartup(void)
{
    int argc = 0;
    char **argv = 0, **env = 0;
    StartupInfo info;
    info.newMode = 0;
    __getmainargs(&argc, &argv, &env, 0, &info);
    exit(main(argc, argv));
}
