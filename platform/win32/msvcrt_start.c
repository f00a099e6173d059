/* Start-up for console programs that use the C library of MSVCRT.DLL, in
 * place of MinGW's (crt2.o and the libraries behind it). MinGW's start-up
 * is compiled for the Pentium Pro: it runs cmov and fcomi instructions
 * before main, which a 486, Pentium or K6 stops with an illegal-operation
 * fault, and it links a TLS directory into the program. This one is plain
 * C89 and asks MSVCRT.DLL for what the program needs: the arguments, then
 * main, then exit with main's result (which flushes and closes stdio and
 * runs the atexit functions).
 *
 * Link the program with it and with no other start-up or library:
 *
 *   gcc -march=i486 -mtune=pentium ... app.c msvcrt_start.c \
 *       -nostdlib -nostartfiles -lmsvcrt -lkernel32 -luser32
 *
 * (g++ the same, for C++ without the C++ standard library). Every function
 * the program then imports from MSVCRT.DLL is one of the C library's. The
 * program's own code must also avoid 64-bit division (or bring the helper
 * that gcc calls for it), and its printf must be MSVCRT.DLL's: in C99 and
 * later and in C++, MinGW's headers send printf and vsnprintf to MinGW's own
 * library (a link error here) unless -D__USE_MINGW_ANSI_STDIO=0 is given
 * (in C++ with <stdio.h> first); _vsnprintf and fputs are MSVCRT.DLL's
 * either way. */
#include <stdlib.h>

/* Compiled in the same command as the program, with its options: say here
 * what to do, where the linker would only say "undefined reference to
 * `__mingw_vfprintf'" for the program's printf. */
#if defined(__USE_MINGW_ANSI_STDIO) && __USE_MINGW_ANSI_STDIO
#error "compile with -D__USE_MINGW_ANSI_STDIO=0, so that printf is MSVCRT.DLL's: MinGW's own (libmingwex, Pentium Pro code) is not linked with this start-up"
#endif

/* From MSVCRT.DLL; no header declares them. */
typedef struct StartupInfo {
    int newMode; /* _set_new_mode's value: 0, malloc failures return NULL */
} StartupInfo;
void __cdecl __getmainargs(int *argc, char ***argv, char ***env, int expandWildcards, StartupInfo *info);
void __cdecl __set_app_type(int type);
#define CONSOLE_APP 1

int main(int argc, char **argv);

/* atexit, as MSVCRT.DLL's _onexit: MinGW's import library leaves atexit
 * out (MinGW's start-up brings its own). The compiler also calls it for the
 * destructors of a C++ program's static objects. */
int __cdecl atexit(void (__cdecl *function)(void))
{
    return _onexit((_onexit_t)function) ? 0 : -1;
}

/* The static constructors and destructors that the compiler records in the
 * .ctors and .dtors sections; the linker brackets each list with -1 and 0.
 * gcc calls __main at the start of main to run them. Plain C programs have
 * none; a C++ program's global objects with constructors do. */
extern void (*__CTOR_LIST__[])(void);
extern void (*__DTOR_LIST__[])(void);

static int __cdecl RunDestructors(void)
{
    void (**d)(void);
    for (d = __DTOR_LIST__ + 1; *d; ++d)
        (*d)();
    return 0;
}

void __main(void)
{
    static int done = 0;
    unsigned long n = 0;
    if (done)
        return;
    done = 1;
    while (__CTOR_LIST__[n + 1])
        ++n;
    for (; n > 0; --n)
        __CTOR_LIST__[n]();
    _onexit(RunDestructors);
}

/* The program's entry point (the linker's default for console programs). */
void __cdecl mainCRTStartup(void)
{
    int argc = 0;
    char **argv = NULL;
    char **env = NULL;
    StartupInfo info;
    info.newMode = 0;
    /* Errors of the C library itself go to stderr, not to a message box. */
    __set_app_type(CONSOLE_APP);
    /* No wildcard expansion: the arguments as typed. On a failure (no
     * memory for them) MSVCRT.DLL ends the program itself. */
    __getmainargs(&argc, &argv, &env, 0, &info);
    exit(main(argc, argv));
}
