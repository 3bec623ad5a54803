// Key texts: the six key bytes written as twelve characters, read in the two ways the library
// knows. The lenient reading is the exports': any twelve characters, by a formula the peers
// share, so that a peer computes what a client's DLL computes from the same text. The strict
// reading is for the texts a peer, a tool or a binding takes from its own users: exactly twelve
// hexadecimal digits. Either gives the bytes the digest takes (digest.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/constant_time.h"
#include "common/hex.h"
#include "password/digest.h"

namespace vostrel::password {

inline constexpr std::size_t kKeyTextChars = 2 * kKeyBytes;

// One byte from two characters, by a lenient formula the peers share: a character counts c - 55
// when its code lies from 0x3A to 0x7F, else c - 48. Ordinary hexadecimal for 0-9 and A-F; a
// lower-case letter counts 32 more, which vanishes modulo 256 in the high position only. The
// range is a mask, so a key's characters steer no branch.
constexpr std::uint8_t HexPairToByte(const char* text) {
    auto value = [](char ch) -> unsigned {
        const unsigned c = static_cast<unsigned char>(ch);
        return c - 48u - (7u & common::ByteInRange(c, 0x3Au, 0x7Fu));
    };
    return static_cast<std::uint8_t>(16u * value(text[0]) + value(text[1]));
}

static_assert(HexPairToByte("0a") == 0x2A && HexPairToByte("0A") == 0x0A);
static_assert(HexPairToByte("ff") == 0x1F && HexPairToByte("a0") == HexPairToByte("A0"));
static_assert(HexPairToByte("9:") == 0x93 && HexPairToByte("\x7F\x80") == 0xD0);

// The lenient reading of a key text of size characters: pair i (characters 2i and 2i+1) gives
// byte i. False when the text is shorter than twelve characters or holds a zero byte within them
// (the exports' key text ends there: too short to hold a key); the characters beyond the twelfth
// are not read. The zero bytes are gathered into one verdict, and key is written only when read.
constexpr bool LenientKeyFromText(const char* text, std::size_t size, KeyBytes& key) {
    if (size < kKeyTextChars) return false;
    std::uint32_t zero = 0;
    KeyBytes read{};
    for (std::size_t i = 0; i < kKeyTextChars; ++i)
        zero |= static_cast<unsigned char>(text[i]) - 1u;  // above 255 for a zero byte only
    for (std::size_t i = 0; i < kKeyBytes; ++i) read[i] = HexPairToByte(text + 2 * i);
    if (common::Declassify(zero >> 8 != 0)) return false;
    key = read;
    return true;
}

// The same for a C text, which ends at its terminator or is read to its twelfth character.
constexpr bool KeyFromText(const char* keyText, KeyBytes& key) {
    std::size_t size = 0;
    while (size < kKeyTextChars && common::Declassify(keyText[size] != '\0')) ++size;
    return LenientKeyFromText(keyText, size, key);
}

// The strict reading of a key text: exactly twelve hexadecimal digits of either case, pair i
// giving byte i. key is written only when the text is read. Every character is read and the
// verdict gathered over all twelve, then made public once.
struct StrictKeyText {
    bool read;
    std::size_t bad_char;  // when the length is right: where the first non-digit stands
};
constexpr StrictKeyText StrictKeyFromText(const char* text, std::size_t size, KeyBytes& key) {
    if (size != kKeyTextChars) return {false, 0};
    KeyBytes read{};
    std::size_t bad = 0;       // all ones once a non-digit is seen
    std::size_t bad_char = 0;  // the first non-digit, found from the end
    for (std::size_t i = kKeyTextChars; i-- > 0;) {
        const int digit = common::HexDigitValue(text[i]);
        const std::size_t not_digit = 0u - std::size_t{static_cast<std::uint32_t>(digit) >> 31};
        bad |= not_digit;
        bad_char = (i & not_digit) | (bad_char & ~not_digit);
        const auto nibble = static_cast<std::uint8_t>(digit & 15);
        read[i / 2] = static_cast<std::uint8_t>(i % 2 == 0 ? read[i / 2] | nibble << 4
                                                           : read[i / 2] | nibble);
    }
    if (common::Declassify(bad != 0)) return {false, common::Declassify(bad_char)};
    key = read;
    return {true, 0};
}

}  // namespace vostrel::password
