// The block functions that the binaries linked without a C runtime
// (VxlRcv.dll, Tavcon6.dll, Tavcon.exe) need: the library's own calls, and
// the calls the compiler emits for struct copies and array initialisers.
//
// Plain C++ with no system header, so that the same file builds for Windows
// and for a 32-bit Linux build of the code as it ships. Compile it with
// -ffreestanding -fno-tree-loop-distribute-patterns: GCC otherwise turns a
// copy or fill loop into a call of memcpy or memset, which here would be
// the function calling itself.
//
// On the i386 the copies and fills move 4 bytes per step with rep movsl /
// rep stosl and the last 0 to 3 bytes with rep movsb / rep stosb, the
// fastest simple form on the 486 and the Pentium; the direction flag is
// clear on entry to every function (the calling convention's rule).

using Size = decltype(sizeof 0);
// One 32-bit word read at any address, allowed to alias any object.
typedef unsigned int __attribute__((may_alias, aligned(1))) Word;
static_assert(sizeof(Word) == 4, "32-bit words");

extern "C" {
void* memcpy(void* to, const void* from, Size count);
void* memmove(void* to, const void* from, Size count);
void* memset(void* to, int value, Size count);
int memcmp(const void* first, const void* second, Size count);
}

namespace {

inline void CopyForward(unsigned char* to, const unsigned char* from, Size count)
{
#if defined(__i386__)
    Size words = count >> 2;
    Size bytes = count & 3;
    __asm__ __volatile__("rep movsl" : "+D"(to), "+S"(from), "+c"(words) : : "memory");
    __asm__ __volatile__("rep movsb" : "+D"(to), "+S"(from), "+c"(bytes) : : "memory");
#else
    while (count--)
        *to++ = *from++;
#endif
}

// Highest address first, for a destination that overlaps the source from above.
inline void CopyBackward(unsigned char* to, const unsigned char* from, Size count)
{
#if defined(__i386__)
    Size words = count >> 2;
    Size bytes = count & 3;
    unsigned char* last = to + count - 1;
    const unsigned char* lastFrom = from + count - 1;
    // The odd bytes at the top, then whole words downwards from the word
    // that ends below them; the direction flag is cleared again at once.
    __asm__ __volatile__("std\n\t"
                         "rep movsb\n\t"
                         "subl $3, %%edi\n\t"
                         "subl $3, %%esi\n\t"
                         "movl %3, %%ecx\n\t"
                         "rep movsl\n\t"
                         "cld"
                         : "+D"(last), "+S"(lastFrom), "+c"(bytes)
                         : "r"(words)
                         : "memory");
#else
    to += count;
    from += count;
    while (count--)
        *--to = *--from;
#endif
}

} // namespace

extern "C" void* memcpy(void* to, const void* from, Size count)
{
    CopyForward(static_cast<unsigned char*>(to), static_cast<const unsigned char*>(from), count);
    return to;
}

extern "C" void* memmove(void* to, const void* from, Size count)
{
    unsigned char* t = static_cast<unsigned char*>(to);
    const unsigned char* f = static_cast<const unsigned char*>(from);
    // Forward unless the destination starts inside the source.
    if (reinterpret_cast<Size>(t) - reinterpret_cast<Size>(f) >= count)
        CopyForward(t, f, count);
    else
        CopyBackward(t, f, count);
    return to;
}

extern "C" void* memset(void* to, int value, Size count)
{
    unsigned char* t = static_cast<unsigned char*>(to);
#if defined(__i386__)
    unsigned int fill = (static_cast<unsigned int>(value) & 0xFFu) * 0x01010101u;
    Size words = count >> 2;
    Size bytes = count & 3;
    __asm__ __volatile__("rep stosl" : "+D"(t), "+c"(words) : "a"(fill) : "memory");
    __asm__ __volatile__("rep stosb" : "+D"(t), "+c"(bytes) : "a"(fill) : "memory");
#else
    while (count--)
        *t++ = static_cast<unsigned char>(value);
#endif
    return to;
}

extern "C" int memcmp(const void* first, const void* second, Size count)
{
    const unsigned char* a = static_cast<const unsigned char*>(first);
    const unsigned char* b = static_cast<const unsigned char*>(second);
    // Whole words while they agree; the first differing byte decides.
    while (count >= 4 && *reinterpret_cast<const Word*>(a) == *reinterpret_cast<const Word*>(b)) {
        a += 4;
        b += 4;
        count -= 4;
    }
    for (; count; --count, ++a, ++b)
        if (*a != *b)
            return *a < *b ? -1 : 1;
    return 0;
}
