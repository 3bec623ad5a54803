// Hexadecimal digits, rendered and read: the one place the library, the tool and the bindings
// turn nibbles into characters and back.
//
// Digits are secrets as often as not (a digest text, a key text), so both directions are
// arithmetic, as libsodium's sodium_bin2hex and sodium_hex2bin are: no branch and no table
// indexed by a digit or a character, so the time and the memory touched depend on neither.
#pragma once

#include <cstdint>

namespace vostrel::common {

// The character of a nibble (0-15): '0'-'9', then 'a'-'f', or 'A'-'F' when upper_case.
// (n - 10) >> 8 is all ones below ten and zero from ten on; the letters lie 39 (lower case) or
// 7 (upper case) beyond where '0' + n would put them.
constexpr char HexDigitChar(unsigned nibble, bool upper_case = false) {
    const unsigned letter_gap = upper_case ? 7u : 39u;
    return static_cast<char>(48u + nibble + (letter_gap & ~((nibble - 10u) >> 8)));
}

// The eight digits of four bytes, first byte first and its high nibble first, as the bytes of a
// 64-bit word in little-endian order (the order a digest text is written in): each nibble
// spread to a byte of its own, then a digit made of every byte at once.
constexpr std::uint64_t HexDigitsOfBytes(std::uint32_t four_bytes, bool upper_case = false) {
    std::uint64_t x = four_bytes;
    x = (x | x << 16) & 0x0000FFFF0000FFFFu;
    x = (x | x << 8) & 0x00FF00FF00FF00FFu;       // byte k in byte 2k
    x = (x >> 4 | x << 8) & 0x0F0F0F0F0F0F0F0Fu;  // its high nibble there, its low one in 2k + 1
    const std::uint64_t letters = ((x + 0x0606060606060606u) >> 4) & 0x0101010101010101u;
    return x + 0x3030303030303030u + letters * (upper_case ? 7u : 39u);
}

// The value of a hexadecimal digit of either case, or -1 for any other character. A digit's
// value is c ^ '0' when that is below ten, else (c & ~0x20) - 55 when that lies from 10 to 15;
// each test is a mask from the sign of a difference.
constexpr int HexDigitValue(char ch) {
    const unsigned c = static_cast<unsigned char>(ch);
    const unsigned number = c ^ 48u;
    const unsigned is_number = (number - 10u) >> 8;
    const unsigned letter = (c & ~32u) - 55u;
    const unsigned is_letter = ((letter - 10u) ^ (letter - 16u)) >> 8;
    const unsigned value = (is_number & number) | (is_letter & letter);
    return static_cast<int>(value & 15u) - static_cast<int>(~(is_number | is_letter) & 1u);
}

static_assert(HexDigitChar(0) == '0' && HexDigitChar(9) == '9' && HexDigitChar(10) == 'a' &&
              HexDigitChar(15) == 'f' && HexDigitChar(10, true) == 'A' &&
              HexDigitChar(15, true) == 'F');
static_assert(HexDigitsOfBytes(0xEFCDAB89u) == 0x6665'6463'6261'3938u &&
              HexDigitsOfBytes(0x00A0F001u, true) == 0x3030'3041'3046'3130u);
static_assert(HexDigitValue('0') == 0 && HexDigitValue('9') == 9 && HexDigitValue('a') == 10 &&
              HexDigitValue('f') == 15 && HexDigitValue('A') == 10 && HexDigitValue('F') == 15);
static_assert(HexDigitValue('g') < 0 && HexDigitValue('/') < 0 && HexDigitValue(':') < 0 &&
              HexDigitValue('@') < 0 && HexDigitValue('G') < 0 && HexDigitValue('`') < 0 &&
              HexDigitValue('\0') < 0 && HexDigitValue('\xC1') < 0 && HexDigitValue('\xE6') < 0);

}  // namespace vostrel::common
