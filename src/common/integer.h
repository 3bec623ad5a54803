// The integers a person types, as every surface reads them: decimal, or hexadecimal after 0x or
// 0X, with one optional leading minus and nothing else (no plus, no space, no second 0x, no empty
// digits), and the check of a value against a range of the int64 and uint64 values.
//
// A range runs from an int64 to a uint64, so that one reader serves signed and unsigned C
// arguments and 64-bit words alike; a value is given back as the uint64 of its bits, a negative
// one as the two's complement of its int64.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/hex.h"

namespace vostrel::common {

// An integer read from a text: when read, its sign and magnitude (overflow when the magnitude
// passes 64 bits, and then magnitude is 2^64 - 1); otherwise bad_at, the byte of the first
// character that does not fit the grammar (size when the text ends too soon).
struct TypedInteger {
    bool read = false;
    bool negative = false;
    bool overflow = false;
    std::uint64_t magnitude = 0;
    std::size_t bad_at = 0;
};

constexpr TypedInteger ReadTypedInteger(const char* text, std::size_t size) {
    TypedInteger n;
    std::size_t at = 0;
    if (at < size && text[at] == '-') {
        n.negative = true;
        ++at;
    }
    // 0x with no digit after it is the decimal 0 followed by an x, which the x refuses.
    unsigned base = 10;
    if (size - at > 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        base = 16;
        at += 2;
    }
    if (at == size) {
        n.bad_at = size;
        return n;
    }
    for (; at < size; ++at) {
        const int digit = HexDigitValue(text[at]);
        if (digit < 0 || static_cast<unsigned>(digit) >= base) {
            n.bad_at = at;
            return n;
        }
        const auto d = static_cast<unsigned>(digit);
        if (n.overflow || n.magnitude > (UINT64_MAX - d) / base) {
            n.overflow = true;
            n.magnitude = UINT64_MAX;
        } else {
            n.magnitude = n.magnitude * base + d;
        }
    }
    n.read = true;
    return n;
}

// Whether [min, max] holds a value. A range below 0 and above INT64_MAX is a 64-bit word given
// signed or unsigned: two values then give the same bits, which is what such a caller asks for.
constexpr bool IntegerRangeUsable(std::int64_t min, std::uint64_t max) {
    return min < 0 || static_cast<std::uint64_t>(min) <= max;
}

// Whether a sign and magnitude lie in a usable [min, max]. The magnitude of min is taken
// without negating INT64_MIN, which an int64 cannot hold.
constexpr bool IntegerInRange(bool negative, std::uint64_t magnitude, std::int64_t min,
                              std::uint64_t max) {
    if (negative && magnitude != 0) {
        if (min >= 0) return false;
        const std::uint64_t lowest = static_cast<std::uint64_t>(-(min + 1)) + 1u;
        return magnitude <= lowest;
    }
    return magnitude <= max && (min <= 0 || magnitude >= static_cast<std::uint64_t>(min));
}

// The bits of a value in range: a negative one as its int64's two's complement.
constexpr std::uint64_t IntegerBits(bool negative, std::uint64_t magnitude) {
    return negative ? 0u - magnitude : magnitude;
}

static_assert([] {
    const TypedInteger a = ReadTypedInteger("-0x1F", 5);
    const TypedInteger b = ReadTypedInteger("0x", 2);
    const TypedInteger c = ReadTypedInteger("18446744073709551616", 20);
    const TypedInteger d = ReadTypedInteger("-", 1);
    return a.read && a.negative && a.magnitude == 31 && !b.read && b.bad_at == 1 && c.read &&
           c.overflow && !d.read && d.bad_at == 1;
}());
static_assert(IntegerInRange(true, 0x8000000000000000u, INT64_MIN, 0) &&
              !IntegerInRange(true, 0x8000000000000001u, INT64_MIN, 0) &&
              IntegerInRange(true, 0, 0, 5) && !IntegerInRange(false, 2, 3, 5) &&
              IntegerRangeUsable(INT64_MIN, UINT64_MAX) && !IntegerRangeUsable(6, 5));

}  // namespace vostrel::common
