// The keyed MD5 digest.
//
// MD5 exactly as RFC 1321 defines it, with one addition: a six-byte key may replace six bytes of
// the initial state before any input is absorbed. The digest operations take the key as bytes
// (null for none); the exports read it from twelve characters of hexadecimal text once, at the
// ABI edge (KeyFromText). The digest leaves as 32 lower-case hexadecimal characters.
//
// Working copies on the stack (message words, the last block, the chaining words) are not wiped
// here: every entry point that handles a secret burns the stack its work used (BurnStack), which
// reaches spill slots that no wipe of a named buffer does. A context in the caller's storage is
// wiped by DigestFinal.
//
// The Init/Update/Final/Transform operations keep the RFC's structure (explicit little-endian
// encode and decode, so the result is right on any host). MakeDigestText, the one operation the
// password strings call, digests a whole input in one pass without staging it through the
// context's buffer; the tests hold the two paths equal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/hex.h"

namespace vostrel::password {

// The working record of one digest.
struct DigestContext {
    std::uint32_t state[4];  // chaining words A, B, C, D
    std::uint32_t count[2];  // bits absorbed, modulo 2^64, low word first
    std::uint8_t buffer[64];
};

inline constexpr std::size_t kKeyBytes = 6;
inline constexpr std::size_t kKeyTextChars = 2 * kKeyBytes;
inline constexpr std::size_t kDigestBytes = 16;
inline constexpr std::size_t kDigestTextChars = 2 * kDigestBytes;

// The six key bytes; a null KeyBytes pointer means no key.
using KeyBytes = std::array<std::uint8_t, kKeyBytes>;

// The key assignment, a protocol constant that never changes: key byte i replaces byte
// kKeyStateBytes[i] of the 16-byte little-endian encoding of A, B, C, D (the digest's own byte
// order). Each of the four words receives at least one key byte.
inline constexpr std::array<std::uint8_t, kKeyBytes> kKeyStateBytes = {0, 5, 10, 15, 2, 7};

// RFC 1321's initial state.
inline constexpr std::array<std::uint32_t, 4> kInitialState = {0x67452301u, 0xefcdab89u,
                                                               0x98badcfeu, 0x10325476u};

// The initial state, keyed when key (six bytes) is not null.
constexpr std::array<std::uint32_t, 4> InitialState(const std::uint8_t* key) {
    std::array<std::uint32_t, 4> state = kInitialState;
    if (key != nullptr) {
        for (std::size_t i = 0; i < kKeyBytes; ++i) {
            const unsigned word = kKeyStateBytes[i] / 4u;
            const unsigned shift = 8u * (kKeyStateBytes[i] % 4u);
            state[word] = (state[word] & ~(0xFFu << shift)) | (std::uint32_t{key[i]} << shift);
        }
    }
    return state;
}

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

// Sets count to zero and state to the initial state, keyed when key (six bytes) is not null.
// The buffer is not touched.
void DigestInit(DigestContext& context, const std::uint8_t* key);
// Absorbs length bytes.
void DigestUpdate(DigestContext& context, const std::uint8_t* data, std::uint32_t length);
// Pads, writes the 16-byte digest, then wipes the whole context.
void DigestFinal(std::uint8_t* digest, DigestContext& context);
// RFC 1321's block transform of one 64-byte block into the four chaining words.
void DigestTransform(std::uint32_t* state, const std::uint8_t* block);
// Writes the 32-character digest text and a terminating zero (33 bytes).
void DigestToHex(char* text, const std::uint8_t* digest);

// The keyed digest of a whole input: writes exactly the 32 characters of the digest text to out
// and no terminating zero (out[32] is left as it was). A null key means no key.
void MakeDigestText(char* out, const std::uint8_t* data, std::size_t length, const KeyBytes* key);

// Streaming form of MakeDigestText, for inputs that arrive in pieces: DigestInit, then updates
// of any length, and the digest text written at the end (the context wiped).
void DigestUpdateAll(DigestContext& context, const std::uint8_t* data, std::size_t length);
void DigestFinalText(char* out, DigestContext& context);

}  // namespace vostrel::password
