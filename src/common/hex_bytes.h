// The bytes of a hexadecimal text a person pasted from a capture: pairs of digits of either case,
// in groups separated by spaces, tabs, line breaks, colons or commas, each group with an
// optional 0x or 0X before it, and a group that is only 0x is refused (a paste that lost its
// digits). When there is more than one group, each is whole bytes, so single digits apart
// ("8 0 1 5") are refused rather than joined into bytes. A capture is no secret: the reading
// follows its characters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/hex.h"

namespace vostrel::common {

enum class HexBytesFault {
    kNone,
    kNotDigit,    // a character that is no digit and no separator, at bad_at
    kNoDigits,    // group number group, its 0x at group_at, has no digits after its 0x
    kWholeBytes,  // group number group (1-based), its digits at group_at, is an odd count
    kOddDigits,   // the digits, digits of them, are an odd count
};

struct HexBytesText {
    HexBytesFault fault;
    std::size_t bad_at;      // kNotDigit: the byte of the first character at fault
    std::size_t group;       // kNoDigits, kWholeBytes: the group's number
    std::size_t group_at;    // kNoDigits: its 0x; kWholeBytes: its first digit, after any 0x
    std::size_t group_size;  // kNoDigits: 2; kWholeBytes: its digits
    std::size_t digits;      // every group's digits
};

constexpr bool IsHexSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == ':' ||
           c == ',';
}

// Reads the text's grammar: the fault, or kNone and the count of digits (twice the bytes).
constexpr HexBytesText ReadHexBytesText(const char* text, std::size_t size) {
    HexBytesText r{HexBytesFault::kNone, 0, 0, 0, 0, 0};
    bool bad = false, empty = false, odd = false;
    std::size_t groups = 0, empty_group = 0, empty_at = 0;
    for (std::size_t at = 0; at < size;) {
        if (IsHexSeparator(text[at])) {
            ++at;
            continue;
        }
        ++groups;
        const std::size_t group_start = at;
        if (at + 1 < size && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X'))
            at += 2;
        const std::size_t start = at;
        for (; at < size && !IsHexSeparator(text[at]); ++at) {
            if (!bad && HexDigitValue(text[at]) < 0) {
                bad = true;
                r.bad_at = at;
            }
        }
        r.digits += at - start;
        // A group's first character is no separator: only its 0x leaves it without digits.
        if (!empty && at == start) {
            empty = true;
            empty_group = groups;
            empty_at = group_start;
        }
        if (!odd && (at - start) % 2 != 0) {
            odd = true;
            r.group = groups;
            r.group_at = start;
            r.group_size = at - start;
        }
    }
    if (!bad && empty) {
        r.group = empty_group;
        r.group_at = empty_at;
        r.group_size = 2;
    }
    r.fault = bad                 ? HexBytesFault::kNotDigit
              : empty             ? HexBytesFault::kNoDigits
              : odd && groups > 1 ? HexBytesFault::kWholeBytes
              : r.digits % 2 != 0 ? HexBytesFault::kOddDigits
                                  : HexBytesFault::kNone;
    return r;
}

// Writes the bytes of a text ReadHexBytesText found no fault in: digits / 2 of them.
constexpr void WriteHexBytes(const char* text, std::size_t size, std::uint8_t* out) {
    int high = -1;
    std::size_t n = 0;
    for (std::size_t at = 0; at < size;) {
        if (IsHexSeparator(text[at])) {
            ++at;
            continue;
        }
        if (at + 1 < size && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X'))
            at += 2;
        for (; at < size && !IsHexSeparator(text[at]); ++at) {
            const int value = HexDigitValue(text[at]);
            if (high < 0) {
                high = value;
            } else {
                out[n++] = static_cast<std::uint8_t>(high << 4 | value);
                high = -1;
            }
        }
    }
}

static_assert(ReadHexBytesText("0x80:15, 7B", 11).fault == HexBytesFault::kNone &&
              ReadHexBytesText("0x80:15, 7B", 11).digits == 6);
static_assert(ReadHexBytesText("8 0 1", 5).fault == HexBytesFault::kWholeBytes &&
              ReadHexBytesText("8 0 1", 5).group == 1);
static_assert(ReadHexBytesText("0x", 2).fault == HexBytesFault::kNoDigits &&
              ReadHexBytesText("80 0X 15", 8).group == 2 &&
              ReadHexBytesText("80 0X 15", 8).group_at == 3);
static_assert(ReadHexBytesText("123", 3).fault == HexBytesFault::kOddDigits &&
              ReadHexBytesText("12 3g", 5).fault == HexBytesFault::kNotDigit &&
              ReadHexBytesText("12 3g", 5).bad_at == 4);

}  // namespace vostrel::common
