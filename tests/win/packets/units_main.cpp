// The host's decoding, extraction, registration and selection cases,
// compiled for 32-bit Windows. The few port accesses of ReceiveInfo go to
// the port trap with an empty slot behind it.
#include <gtest/gtest.h>

#include "sim/wine/port_trap.h"

int main(int argc, char** argv)
{
    if (!InstallPortTrap(nullptr))
        return 2;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
