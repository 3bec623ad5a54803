// The characters of a text read as UTF-8, the counts and places that messages give: a lead byte
// with the continuation bytes it announces is one character, and so is every other byte (ASCII,
// or one that belongs to no such sequence), so a text that is not UTF-8 counts its bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vostrel::common {

constexpr std::size_t CountCharacters(const char* text, std::size_t size) {
    const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t n = 0;
    for (std::size_t i = 0; i < size; ++n) {
        const unsigned lead = byte(i++);
        const std::size_t more = lead >= 0xF0 && lead <= 0xF4   ? 3
                                 : lead >= 0xE0 && lead <= 0xEF ? 2
                                 : lead >= 0xC2 && lead <= 0xDF ? 1
                                                                : 0;
        for (std::size_t k = 0; k < more && i < size && (byte(i) & 0xC0) == 0x80; ++k) ++i;
    }
    return n;
}

// The 1-based number of the character that byte at belongs to.
constexpr std::size_t CharacterNumber(const char* text, std::size_t at) {
    return CountCharacters(text, at + 1);
}

static_assert(CountCharacters("a\xC3\xA9\xE2\x82\xAC", 6) == 3 &&
              CountCharacters("\xFF\xFF", 2) == 2);
static_assert(CharacterNumber("\xC3\xA9g", 2) == 2);

// One character of a UTF-8 text, read strictly (RFC 3629): no overlong form, no surrogate,
// nothing above U+10FFFF. A byte that starts no such sequence is a character of its own, not
// valid: its length is 1.
struct Utf8Character {
    std::uint32_t code_point;  // when valid
    std::size_t length;        // in bytes, at least 1
    bool valid;
};

constexpr Utf8Character DecodeUtf8(const char* text, std::size_t size) {
    const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t n = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the second byte
    std::uint32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        value = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        value = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return {0, 1, false};
    }
    if (size < n) return {0, 1, false};
    for (std::size_t i = 1; i < n; ++i) {
        const unsigned b = byte(i);
        if (i == 1 ? (b < low || b > high) : (b & 0xC0u) != 0x80u) return {0, 1, false};
        value = value << 6 | (b & 0x3Fu);
    }
    return {value, n, true};
}

// The bytes of the longest valid UTF-8 text at the start of text: size when all of it is.
constexpr std::size_t Utf8Prefix(const char* text, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        const Utf8Character c = DecodeUtf8(text + at, size - at);
        if (!c.valid) break;
        at += c.length;
    }
    return at;
}

static_assert(Utf8Prefix("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 10) == 10 &&
              Utf8Prefix("a\xC0\xAF", 3) == 1 && Utf8Prefix("\xED\xA0\x80", 3) == 0 &&
              Utf8Prefix("\xF4\x90\x80\x80", 4) == 0 && Utf8Prefix("\xE2\x82", 2) == 0);

}  // namespace vostrel::common
