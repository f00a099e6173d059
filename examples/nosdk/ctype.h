/* ctype.h for examples/Makefile.clang without a Windows SDK: msvcrt.dll's
 * character classes as functions (see windows.h here); each is listed in
 * ../def/msvcrt.def. */
#ifndef VXL_NOSDK_CTYPE_H
#define VXL_NOSDK_CTYPE_H

#ifdef __cplusplus
extern "C" {
#endif

int __cdecl isalnum(int c);
int __cdecl isalpha(int c);
int __cdecl iscntrl(int c);
int __cdecl isdigit(int c);
int __cdecl isgraph(int c);
int __cdecl islower(int c);
int __cdecl isprint(int c);
int __cdecl ispunct(int c);
int __cdecl isspace(int c);
int __cdecl isupper(int c);
int __cdecl isxdigit(int c);
int __cdecl tolower(int c);
int __cdecl toupper(int c);

#ifdef __cplusplus
}
#endif

#endif
