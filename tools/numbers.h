// The tool's numbers: decimal, or hexadecimal after 0x, with an optional minus sign, read
// exactly (no space, no sign but one minus, no second 0x) and checked against a range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vostrel::tool {

struct Number {
    bool negative = false;
    bool overflow = false;        // the magnitude passes 64 bits
    std::uint64_t magnitude = 0;  // 2^64 - 1 when it overflows
};

// A decimal or 0x-hexadecimal integer with an optional minus sign, and nothing else.
std::optional<Number> ReadNumber(const std::string& text);

// A number in [min, max]; Failure naming what it is, the text and what is wrong
// otherwise.
std::int64_t ParseNumber(const std::string& text, const std::string& what, std::int64_t min,
                         std::uint64_t max);

// A 32-bit word given as signed or unsigned.
std::uint32_t ParseWord(const std::string& text, const std::string& what);

}  // namespace vostrel::tool
