// Key texts: the six key bytes written as twelve characters, read in the two ways the library
// knows. The lenient reading is the exports': any twelve characters, by a formula the peers
// share, so that a peer computes what a client's DLL computes from the same text. The strict
// reading is for the texts a peer, a tool or a binding takes from its own users: exactly twelve
// hexadecimal digits. Either gives the bytes the digest takes (digest.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/hex.h"
#include "password/digest.h"

namespace vostrel::password {

inline constexpr std::size_t kKeyTextChars = 2 * kKeyBytes;

// One byte from two characters, by a lenient formula the peers share: a character counts c - 55
// when its code lies from 0x3A to 0x7F, else c - 48. Ordinary hexadecimal for 0-9 and A-F; a
// lower-case letter counts 32 more, which vanishes modulo 256 in the high position only.
constexpr std::uint8_t HexPairToByte(const char* text) {
    auto value = [](char ch) -> unsigned {
        const unsigned c = static_cast<unsigned char>(ch);
        return (c >= 0x3Au && c <= 0x7Fu) ? c - 55u : c - 48u;
    };
    return static_cast<std::uint8_t>(16u * value(text[0]) + value(text[1]));
}

static_assert(HexPairToByte("0a") == 0x2A && HexPairToByte("0A") == 0x0A);
static_assert(HexPairToByte("ff") == 0x1F && HexPairToByte("a0") == HexPairToByte("A0"));

// The key of a key text: pair i (characters 2i and 2i+1) gives byte i. Reads the text up to
// its twelfth character or its terminator, whichever comes first, and is false when the
// terminator comes first (a key text too short to hold a key).
constexpr bool KeyFromText(const char* keyText, KeyBytes& key) {
    for (std::size_t i = 0; i < kKeyTextChars; ++i)
        if (keyText[i] == '\0') return false;
    for (std::size_t i = 0; i < kKeyBytes; ++i) key[i] = HexPairToByte(keyText + 2 * i);
    return true;
}

// The strict reading of a key text: exactly twelve hexadecimal digits of either case, pair i
// giving byte i. key is written only when the text is read.
struct StrictKeyText {
    bool read;
    std::size_t bad_char;  // when the length is right: where the first non-digit stands
};
constexpr StrictKeyText StrictKeyFromText(const char* text, std::size_t size, KeyBytes& key) {
    if (size != kKeyTextChars) return {false, 0};
    for (std::size_t i = 0; i < kKeyTextChars; ++i) {
        if (common::HexDigitValue(text[i]) < 0) return {false, i};
    }
    for (std::size_t i = 0; i < kKeyBytes; ++i) {
        key[i] = static_cast<std::uint8_t>(common::HexDigitValue(text[2 * i]) << 4 |
                                           common::HexDigitValue(text[2 * i + 1]));
    }
    return {true, 0};
}

}  // namespace vostrel::password
