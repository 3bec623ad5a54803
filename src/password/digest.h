// The keyed MD5 digest.
//
// MD5 exactly as RFC 1321 defines it, with one addition: a six-byte key may replace six bytes of
// the initial state before any input is absorbed. The digest operations take the key as bytes
// (null for none); an edge reads them from a key text once (key_text.h). The digest leaves as 32
// lower-case hexadecimal characters.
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

namespace vostrel::password {

// The working record of one digest.
struct DigestContext {
    std::uint32_t state[4];  // chaining words A, B, C, D
    std::uint32_t count[2];  // bits absorbed, modulo 2^64, low word first
    std::uint8_t buffer[64];
};

inline constexpr std::size_t kKeyBytes = 6;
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

// The same digest of a text of at most kBlockTextBytes bytes that the caller has written to the
// start of a 64-byte block whose other bytes are zero: the padding and the bit count are added in
// place and the block is transformed once, with no copy of the text.
inline constexpr std::size_t kBlockTextBytes = 55;
void MakeDigestTextOfBlock(char* out, std::uint8_t (&block)[64], std::size_t length,
                           const KeyBytes* key);

// Streaming form of MakeDigestText, for inputs that arrive in pieces: DigestInit, then updates
// of any length, and the digest text written at the end (the context wiped).
void DigestUpdateAll(DigestContext& context, const std::uint8_t* data, std::size_t length);
void DigestFinalText(char* out, DigestContext& context);

}  // namespace vostrel::password
