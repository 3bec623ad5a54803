// The tool's number reading on arbitrary text: a text is a number exactly when it is an optional
// minus, then decimal digits or 0x (or 0X) and hexadecimal digits, and nothing else; its
// magnitude is the value (saturated at 2^64 - 1 when it passes 64 bits), computed here in 128
// bits on its own; and ParseNumber takes exactly the values within its range.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz/check.h"
#include "numbers.h"
#include "status.h"

namespace {

using vostrel::fuzz::Check;

struct Reference {
    bool number = false, negative = false, overflow = false;
    unsigned __int128 value = 0;
};

Reference Read(const std::string& text) {
    Reference r;
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-') {
        r.negative = true;
        ++at;
    }
    unsigned base = 10;
    if (text.size() > at + 2 && text[at] == '0' && (text[at + 1] | 0x20) == 'x') {
        base = 16;
        at += 2;
    }
    if (at == text.size()) return r;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        unsigned d = 0;
        if (c >= '0' && c <= '9') {
            d = static_cast<unsigned>(c - '0');
        } else if (base == 16 && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
            d = static_cast<unsigned>((c | 0x20) - 'a' + 10);
        } else {
            return r;
        }
        r.value = r.value * base + d;
        if (r.value > UINT64_MAX) {
            r.overflow = true;
            r.value = static_cast<unsigned __int128>(UINT64_MAX) + 1;  // stays above 64 bits
        }
    }
    r.number = true;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    if (size < 2) return 0;
    const std::string text(reinterpret_cast<const char*>(input) + 1, size - 1);
    const Reference r = Read(text);
    const std::optional<vostrel::tool::Number> n = vostrel::tool::ReadNumber(text);
    Check(n.has_value() == r.number, "a number exactly when the pattern holds");
    if (!n) return 0;
    Check(n->negative == r.negative && n->overflow == r.overflow, "sign and overflow");
    Check(r.overflow ? n->magnitude == UINT64_MAX : n->magnitude == r.value, "the magnitude");

    // A range chosen by the first byte: 16-, 32- or 64-bit, signed or unsigned.
    const int bits = 16 << (input[0] % 3);
    const bool is_signed = (input[0] & 4) != 0;
    const std::int64_t min = !is_signed   ? 0
                             : bits == 64 ? INT64_MIN
                                          : -(std::int64_t{1} << (bits - 1));
    const std::uint64_t max = bits == 64 ? (is_signed ? INT64_MAX : UINT64_MAX)
                                         : (std::uint64_t{1} << (bits - (is_signed ? 1 : 0))) - 1;
    const __int128 value =
        r.negative ? -static_cast<__int128>(r.value) : static_cast<__int128>(r.value);
    const bool in_range = !r.overflow && value >= min && value <= static_cast<__int128>(max);
    try {
        const std::int64_t v = vostrel::tool::ParseNumber(text, "value", min, max);
        Check(in_range && v == static_cast<std::int64_t>(value), "ParseNumber's value");
    } catch (const vostrel::tool::Failure&) {
        Check(!in_range, "ParseNumber refuses only what lies outside its range");
    }
    return 0;
}
