// Stand-in for the shipped DLL's own memcpy, memset, memmove and memcmp in
// the 32-bit bench build, so that the count is not of glibc's SSE2 copies:
// plain code as an i486 runs it, four bytes at a time where both ends allow.
// Built without builtins, so the loops stay loops.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* dest, const void* src, size_t n)
{
    uint8_t* d = static_cast<uint8_t*>(dest);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    for (; n >= 4; n -= 4, d += 4, s += 4) {
        uint32_t w;
        __builtin_memcpy(&w, s, 4);
        __builtin_memcpy(d, &w, 4);
    }
    for (; n; --n)
        *d++ = *s++;
    return dest;
}

void* memset(void* dest, int value, size_t n)
{
    uint8_t* d = static_cast<uint8_t*>(dest);
    const uint32_t w = 0x01010101u * uint8_t(value);
    for (; n >= 4; n -= 4, d += 4)
        __builtin_memcpy(d, &w, 4);
    for (; n; --n)
        *d++ = uint8_t(value);
    return dest;
}

void* memmove(void* dest, const void* src, size_t n)
{
    uint8_t* d = static_cast<uint8_t*>(dest);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    if (d <= s || d >= s + n)
        return memcpy(dest, src, n);
    while (n--)
        d[n] = s[n];
    return dest;
}

int memcmp(const void* a, const void* b, size_t n)
{
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (; n; --n, ++x, ++y)
        if (*x != *y)
            return *x - *y;
    return 0;
}

} // extern "C"
