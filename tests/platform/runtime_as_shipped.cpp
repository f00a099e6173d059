// platform/win32/runtime.cpp as it ships (32-bit x86, i486 flags), against
// a byte-by-byte model: every length up to a few words past the word size,
// every alignment of source and destination, overlaps in both directions,
// and guard bytes that must stay untouched around every destination.
#include <cstdint>
#include <cstdio>

extern "C" {
void* RuntimeMemcpy(void* to, const void* from, size_t count);
void* RuntimeMemmove(void* to, const void* from, size_t count);
void* RuntimeMemset(void* to, int value, size_t count);
int RuntimeMemcmp(const void* first, const void* second, size_t count);
}

namespace {

constexpr int kMaxLength = 70;
constexpr int kSlack = 16;
constexpr int kBuffer = kMaxLength + 2 * kSlack;
int failures = 0;

void Fail(const char* what, int length, int a, int b)
{
    if (++failures <= 20)
        std::printf("FAILED: %s, length %d, offsets %d and %d\n", what, length, a, b);
}

// A pattern no copy produces by accident: position-dependent, never zero.
void Fill(uint8_t* buffer, int size, int seed)
{
    for (int i = 0; i < size; ++i)
        buffer[i] = static_cast<uint8_t>(i * 7 + seed * 13 + 1);
}

bool Same(const uint8_t* a, const uint8_t* b, int size)
{
    for (int i = 0; i < size; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

bool DirectionFlagClear()
{
    uint32_t flags;
    __asm__ __volatile__("pushfl\n\tpopl %0" : "=r"(flags));
    return (flags & 0x400) == 0;
}

void CheckCopy()
{
    for (int length = 0; length <= kMaxLength; ++length)
        for (int from = 0; from < 4; ++from)
            for (int to = 0; to < 4; ++to) {
                uint8_t source[kBuffer], got[kBuffer], want[kBuffer];
                Fill(source, kBuffer, 1);
                Fill(got, kBuffer, 2);
                Fill(want, kBuffer, 2);
                for (int i = 0; i < length; ++i)
                    want[kSlack + to + i] = source[kSlack + from + i];
                void* result = RuntimeMemcpy(got + kSlack + to, source + kSlack + from, size_t(length));
                if (result != got + kSlack + to || !Same(got, want, kBuffer))
                    Fail("memcpy", length, from, to);
            }
}

void CheckMove()
{
    // Source and destination in one buffer, the destination up to 9 bytes
    // below or above the source.
    for (int length = 0; length <= kMaxLength; ++length)
        for (int from = 0; from < 10; ++from)
            for (int to = 0; to < 10; ++to) {
                uint8_t got[kBuffer], want[kBuffer], saved[kBuffer];
                Fill(got, kBuffer, 3);
                Fill(want, kBuffer, 3);
                for (int i = 0; i < length; ++i)
                    saved[i] = want[kSlack + from + i];
                for (int i = 0; i < length; ++i)
                    want[kSlack + to + i] = saved[i];
                void* result = RuntimeMemmove(got + kSlack + to, got + kSlack + from, size_t(length));
                if (result != got + kSlack + to || !Same(got, want, kBuffer))
                    Fail("memmove", length, from, to);
                if (!DirectionFlagClear())
                    Fail("memmove left the direction flag set", length, from, to);
            }
}

void CheckFill()
{
    const int values[] = {0, 0x5A, 0xFF, 0x1280, -1};
    for (int value : values)
        for (int length = 0; length <= kMaxLength; ++length)
            for (int to = 0; to < 4; ++to) {
                uint8_t got[kBuffer], want[kBuffer];
                Fill(got, kBuffer, 4);
                Fill(want, kBuffer, 4);
                for (int i = 0; i < length; ++i)
                    want[kSlack + to + i] = static_cast<uint8_t>(value);
                void* result = RuntimeMemset(got + kSlack + to, value, size_t(length));
                if (result != got + kSlack + to || !Same(got, want, kBuffer))
                    Fail("memset", length, value, to);
            }
}

int Sign(int n) { return n < 0 ? -1 : n > 0 ? 1 : 0; }

void CheckCompare()
{
    // Equal runs, then one difference at every position, both ways, with
    // bytes above 0x7F (compared as unsigned); a difference past the
    // length does not count.
    for (int length = 0; length <= kMaxLength; ++length)
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b) {
                uint8_t first[kBuffer], second[kBuffer];
                Fill(first, kBuffer, 5);
                for (int i = 0; i < length; ++i)
                    second[kSlack + b + i] = first[kSlack + a + i];
                second[kSlack + b + length] = static_cast<uint8_t>(first[kSlack + a + length] + 1);
                if (RuntimeMemcmp(first + kSlack + a, second + kSlack + b, size_t(length)) != 0)
                    Fail("memcmp of equal bytes", length, a, b);
                for (int at = 0; at < length; ++at) {
                    uint8_t keep = second[kSlack + b + at];
                    const uint8_t low = 0x01, high = 0x80;
                    first[kSlack + a + at] = high;
                    second[kSlack + b + at] = low;
                    if (Sign(RuntimeMemcmp(first + kSlack + a, second + kSlack + b, size_t(length))) != 1)
                        Fail("memcmp, first greater", length, a, at);
                    if (Sign(RuntimeMemcmp(second + kSlack + b, first + kSlack + a, size_t(length))) != -1)
                        Fail("memcmp, first smaller", length, b, at);
                    first[kSlack + a + at] = keep;
                    second[kSlack + b + at] = keep;
                }
            }
}

} // namespace

int main()
{
    CheckCopy();
    CheckMove();
    CheckFill();
    CheckCompare();
    if (failures)
        std::printf("%d failures\n", failures);
    else
        std::printf("memcpy, memmove, memset, memcmp: every case agrees with the model\n");
    return failures ? 1 : 0;
}
