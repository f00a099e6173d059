// Host stand-in of USER32's wsprintfA. The C library formats the
// conversions the programs use (%d, %u, %x, %s, with widths) the same way;
// like the original it writes at most 1024 characters and the zero, and it
// is given no buffer size, so a caller's buffer must hold the longest text.
#include <stdarg.h>
#include <stdio.h>

#include "platform/win32_api.h"

extern "C" int wsprintfA(LPSTR buffer, LPCSTR format, ...)
{
    constexpr int kLimit = 1024;
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(buffer, kLimit + 1, format, arguments);
    va_end(arguments);
    return length > kLimit ? kLimit : length;
}
