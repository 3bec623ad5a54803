// Hexadecimal digits, rendered and read: the one table of the library, the tool and the bindings.
#pragma once

#include <array>
#include <cstddef>

namespace vostrel::common {

inline constexpr char kLowerHexDigits[] = "0123456789abcdef";
inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

using HexPairs = std::array<std::array<char, 2>, 256>;

constexpr HexPairs LowerHexPairs() {
    HexPairs pairs{};
    for (std::size_t b = 0; b < pairs.size(); ++b) {
        pairs[b] = {kLowerHexDigits[b >> 4], kLowerHexDigits[b & 15]};
    }
    return pairs;
}

// The two "%02x" characters of every byte value, so a digest text is sixteen lookups.
inline constexpr HexPairs kLowerHexPairs = LowerHexPairs();

// The value of a hexadecimal digit of either case, or -1 for any other character.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static_assert(HexDigitValue('0') == 0 && HexDigitValue('f') == 15 && HexDigitValue('F') == 15);
static_assert(HexDigitValue('g') < 0 && HexDigitValue('/') < 0 && HexDigitValue(':') < 0);

}  // namespace vostrel::common
