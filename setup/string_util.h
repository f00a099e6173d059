// Text helpers of the setup program's own: it links no C runtime.
#ifndef TAVCON_STRING_UTIL_H
#define TAVCON_STRING_UTIL_H

// `from` into `to` of `size` bytes, cut to fit, always terminated.
inline void CopyText(char* to, int size, const char* from)
{
    int n = 0;
    for (; n < size - 1 && from[n]; ++n)
        to[n] = from[n];
    to[n] = 0;
}

#endif
