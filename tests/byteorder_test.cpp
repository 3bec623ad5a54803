/*
 * Holds the three byte-swapping functions to fixed tables and runs each pair in both directions,
 * so a swap that is not its own inverse fails. The uneven patterns expose a misplaced byte, the
 * values with only one end set expose lost or smeared high bits, and byte palindromes must come
 * back unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "VostrelLib.h"

namespace {

TEST(LongSwap, MirrorsTheFourBytes) {
    struct Case {
        std::uint32_t in, out;
    };
    constexpr Case kCases[] = {
        {0x12345678u, 0x78563412u}, {0x80000000u, 0x00000080u},
        {0x000000FFu, 0xFF000000u}, {0u, 0u},
        {0xFFFFFFFFu, 0xFFFFFFFFu}, {0xA5A5A5A5u, 0xA5A5A5A5u},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(LongSwap(c.in), c.out) << std::hex << c.in;
        EXPECT_EQ(LongSwap(c.out), c.in) << std::hex << c.out;
    }
}

TEST(LongLongSwap, MirrorsTheEightBytesAcrossTheHalves) {
    struct Case {
        std::uint64_t in, out;
    };
    // The second pair catches a swap that reverses each 32-bit half but leaves the halves in
    // place: it would return 0x00000000FFFFFFFF unchanged.
    constexpr Case kCases[] = {
        {0x0102030405060708ull, 0x0807060504030201ull},
        {0x00000000FFFFFFFFull, 0xFFFFFFFF00000000ull},
        {0x8000000000000000ull, 0x0000000000000080ull},
        {0ull, 0ull},
        {~0ull, ~0ull},
        {0x3C3C3C3C3C3C3C3Cull, 0x3C3C3C3C3C3C3C3Cull},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(LongLongSwap(c.in), c.out) << std::hex << c.in;
        EXPECT_EQ(LongLongSwap(c.out), c.in) << std::hex << c.out;
    }
}

TEST(ShortSwap, ExchangesTheTwoBytesWithoutSignExtension) {
    struct Case {
        std::uint16_t in, out;
    };
    constexpr Case kCases[] = {
        {0x1234, 0x3412}, {0x8000, 0x0080}, {0x00FF, 0xFF00}, {0x0000, 0x0000}, {0xFFFF, 0xFFFF},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ShortSwap(c.in), c.out) << std::hex << c.in;
        EXPECT_EQ(ShortSwap(c.out), c.in) << std::hex << c.out;
    }
    // Read as a signed 16-bit number, 0xFF00 is -256, never a wider negative value.
    EXPECT_EQ(static_cast<std::int16_t>(ShortSwap(0x00FF)), -256);
    // Widening must fill the upper half with zeros; a sign-extended result would be 0xFFFFFF00.
    EXPECT_EQ(std::uint32_t{ShortSwap(0x00FF)}, 0x0000FF00u);
}

}  // namespace
