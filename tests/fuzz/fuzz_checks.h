// What the fuzz targets over the kit's vxlquote.h and the quote terminal
// check with: an invariant that fails stops the run (libFuzzer keeps the
// input).
#ifndef TESTS_FUZZ_FUZZ_CHECKS_H
#define TESTS_FUZZ_FUZZ_CHECKS_H

#include <cstdlib>

inline void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// Six digits and the end: a stock code as the readers give it.
inline bool Digits(const char* code)
{
    for (int i = 0; i < 6; ++i)
        if (code[i] < '0' || code[i] > '9')
            return false;
    return code[6] == 0;
}

#endif // TESTS_FUZZ_FUZZ_CHECKS_H
