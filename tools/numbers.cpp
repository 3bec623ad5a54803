/*
 * Turns text into checked integers in two steps. ReadNumber splits it into a sign, a magnitude and
 * an overflow mark without judging any range; ParseNumber holds these against the caller's bounds
 * and forms the signed value only once it is known to fit. ParseWord narrows that result to 32
 * bits.
 */
#include "numbers.h"

#include <cinttypes>
#include <cstdio>

#include "common/hex.h"
#include "quote.h"
#include "status.h"

namespace vostrel::tool {

std::optional<Number> ReadNumber(const std::string& text) {
    std::size_t at = 0;
    Number n;
    if (at < text.size() && text[at] == '-') {
        n.negative = true;
        ++at;
    }
    unsigned base = 10;
    // "0x" with no digit after it is not taken as a prefix, so it fails as decimal at the x.
    if (text.size() - at > 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        base = 16;
        at += 2;
    }
    if (at == text.size()) return std::nullopt;
    for (; at < text.size(); ++at) {
        const int digit = common::HexDigitValue(text[at]);
        if (digit < 0 || static_cast<unsigned>(digit) >= base) return std::nullopt;
        const auto d = static_cast<unsigned>(digit);
        // Tested before multiplying, which would wrap: in base 10, 1844674407370955161 still takes
        // a final 5 but not a 6. The scan goes on after overflow, so a later bad character still
        // yields nullopt.
        if (n.overflow || n.magnitude > (UINT64_MAX - d) / base) {
            n.overflow = true;
            n.magnitude = UINT64_MAX;
        } else {
            n.magnitude = n.magnitude * base + d;
        }
    }
    return n;
}

std::int64_t ParseNumber(const std::string& text, const std::string& what, std::int64_t min,
                         std::uint64_t max) {
    const std::optional<Number> n = ReadNumber(text);
    if (!n) {
        throw Failure(what + " " + QuoteArgument(text) +
                      " is not a number (decimal, or hex after 0x)");
    }
    // The magnitude of min, which -min cannot hold for INT64_MIN.
    const std::uint64_t lowest = min < 0 ? static_cast<std::uint64_t>(-(min + 1)) + 1u : 0;
    const bool in_range =
        !n->overflow && (n->negative ? n->magnitude <= lowest : n->magnitude <= max);
    if (!in_range) {
        char range[96];
        static_cast<void>(std::snprintf(range, sizeof range, "%" PRId64 " to %" PRIu64, min, max));
        throw Failure(what + " " + text + " is out of range: expected " + range);
    }
    // Subtracting first lets 2^63 become INT64_MIN without signed overflow; "-0" wraps to -1 and
    // comes back as 0.
    return n->negative ? -static_cast<std::int64_t>(n->magnitude - 1) - 1
                       : static_cast<std::int64_t>(n->magnitude);
}

std::uint32_t ParseWord(const std::string& text, const std::string& what) {
    return static_cast<std::uint32_t>(ParseNumber(text, what, INT32_MIN, UINT32_MAX));
}

}  // namespace vostrel::tool
