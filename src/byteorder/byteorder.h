// Byte-order reversal of 16-, 32- and 64-bit values: byte k of an n-byte value becomes byte
// n - 1 - k. Values are bare bit patterns; no sign is carried or extended. GCC and Clang
// recognise the mask-and-shift form and emit one bswap (rol for 16 bits).
#pragma once

#include <cstdint>

namespace vostrel::byteorder {

constexpr std::uint16_t Swap16(std::uint16_t v) {
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

constexpr std::uint32_t Swap32(std::uint32_t v) {
    return ((v & 0x000000FFu) << 24) | ((v & 0x0000FF00u) << 8) | ((v & 0x00FF0000u) >> 8) |
           ((v & 0xFF000000u) >> 24);
}

// One 64-bit quantity: each byte goes straight to its mirrored position.
constexpr std::uint64_t Swap64(std::uint64_t v) {
    return ((v & 0x00000000000000FFull) << 56) | ((v & 0x000000000000FF00ull) << 40) |
           ((v & 0x0000000000FF0000ull) << 24) | ((v & 0x00000000FF000000ull) << 8) |
           ((v & 0x000000FF00000000ull) >> 8) | ((v & 0x0000FF0000000000ull) >> 24) |
           ((v & 0x00FF000000000000ull) >> 40) | ((v & 0xFF00000000000000ull) >> 56);
}

static_assert(Swap32(0x12345678u) == 0x78563412u);
static_assert(Swap32(0x80000000u) == 0x00000080u);
static_assert(Swap64(0x0102030405060708ull) == 0x0807060504030201ull);
static_assert(Swap16(0x8000u) == 0x0080u);

}  // namespace vostrel::byteorder
