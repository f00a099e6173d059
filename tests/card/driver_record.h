// Checks one request the host stand-in of the driver recorded: the code,
// the 12-byte record (window, message, IRQ, little-endian), and the fixed
// shape of the call (input size 12, no output, a bytes-returned variable,
// no overlapped structure).
#ifndef VXL_TESTS_CARD_DRIVER_RECORD_H
#define VXL_TESTS_CARD_DRIVER_RECORD_H

#include <gtest/gtest.h>

#include <array>

#include "platform/host/driver_host.h"

inline std::array<uint8_t, 12> RecordBytes(uint32_t window, uint32_t message, uint32_t irq)
{
    std::array<uint8_t, 12> b{};
    uint32_t fields[3] = {window, message, irq};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 4; ++i)
            b[f * 4 + i] = uint8_t(fields[f] >> (8 * i));
    return b;
}

inline void ExpectRequest(const host::DriverCall& call, DWORD code, uint32_t window, uint32_t message, uint32_t irq)
{
    EXPECT_EQ(call.code, code);
    EXPECT_EQ(call.input, RecordBytes(window, message, irq)) << "request " << code;
    EXPECT_EQ(call.inSize, 12u);
    EXPECT_FALSE(call.outBuffer);
    EXPECT_EQ(call.outSize, 0u);
    EXPECT_TRUE(call.bytesReturned);
    EXPECT_FALSE(call.overlapped);
}

#endif
