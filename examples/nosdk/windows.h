/* windows.h for building the kit's C examples with clang for the Microsoft
 * C ABI when no Windows SDK is at hand (examples/Makefile.clang puts this
 * directory on the include path only then). It declares just what the
 * examples use, with the SDK's names, types and calling conventions, for
 * 32-bit x86; the functions come from the import libraries that
 * Makefile.clang makes from def/kernel32.def and def/user32.def. With the
 * SDK's windows.h available, use that one. */
#ifndef VXL_NOSDK_WINDOWS_H
#define VXL_NOSDK_WINDOWS_H

#include <stddef.h>
#include <string.h>

#define WINAPI __stdcall
#define CALLBACK __stdcall
#define APIENTRY __stdcall

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef unsigned long DWORD;
typedef unsigned int UINT;
typedef long LONG;
typedef unsigned int UINT_PTR; /* 32-bit x86 */
typedef long LONG_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef unsigned short ATOM;
typedef void *LPVOID;
typedef const char *LPCSTR;
typedef char *LPSTR;

typedef struct HWND__ *HWND;
typedef struct HINSTANCE__ *HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HICON__ *HICON;
typedef HICON HCURSOR;
typedef struct HBRUSH__ *HBRUSH;
typedef struct HMENU__ *HMENU;

typedef int(WINAPI *FARPROC)(void);
typedef LRESULT(CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK *TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG;

typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA;

#define WM_TIMER 0x0113
#define WS_OVERLAPPEDWINDOW 0x00CF0000L

#define ZeroMemory(destination, length) memset((destination), 0, (length))

#ifdef __cplusplus
extern "C" {
#endif

/* kernel32.dll */
DWORD WINAPI GetLastError(void);
DWORD WINAPI GetTickCount(void);
HMODULE WINAPI GetModuleHandleA(LPCSTR name);
HMODULE WINAPI LoadLibraryA(LPCSTR name);
BOOL WINAPI FreeLibrary(HMODULE module);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
void WINAPI Sleep(DWORD milliseconds);

/* user32.dll */
ATOM WINAPI RegisterClassA(const WNDCLASSA *windowClass);
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
UINT WINAPI RegisterWindowMessageA(LPCSTR name);
UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC function);
BOOL WINAPI KillTimer(HWND window, UINT_PTR id);
BOOL WINAPI GetMessageA(MSG *message, HWND window, UINT first, UINT last);
BOOL WINAPI TranslateMessage(const MSG *message);
LRESULT WINAPI DispatchMessageA(const MSG *message);
void WINAPI PostQuitMessage(int exitCode);

#ifdef __cplusplus
}
#endif

#endif
