#include "password/digest.h"

#include <algorithm>
#include <cstring>

#include "common/hex.h"
#include "common/wipe.h"

namespace vostrel::password {
namespace {

// Built from shifts, so neither the host's byte order nor the alignment of p matters: bytes 01 02
// 03 04 give 0x04030201.
constexpr std::uint32_t Load32(const std::uint8_t* p) {
    // Each byte is widened to unsigned before its shift; promoted to a signed int instead, a byte
    // of 0x80 or more would not fit after the shift by 24.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

constexpr void Store32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// s must lie from 1 to 31, since 0 would shift right by the full 32 bits, which is undefined. The
// rounds pass 4 to 23.
constexpr std::uint32_t Rotl(std::uint32_t v, int s) {
    return (v << s) | (v >> (32 - s));
}

// The round steps of RFC 1321. Each is written so that the terms not depending on b, the word
// computed by the previous step, can be summed while b is still in flight: F and I as usual,
// G as two disjoint masks added rather than or-ed.
inline void StepF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t xt, int s) {
    // Selects the bit of c where b has a 1 and the bit of d where b has a 0, without needing the
    // complement of b.
    a += xt + (d ^ (b & (c ^ d)));
    a = Rotl(a, s) + b;
}
inline void StepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t xt, int s) {
    // d chooses between b (bit 1) and c (bit 0). No bit position can be set in both masks, so
    // adding them separately makes no carry between them and equals adding their or.
    a += xt + (c & ~d);
    a += b & d;
    a = Rotl(a, s) + b;
}
inline void StepH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t xt, int s) {
    a += xt + (b ^ c ^ d);
    a = Rotl(a, s) + b;
}
inline void StepI(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t xt, int s) {
    a += xt + (c ^ (b | ~d));
    a = Rotl(a, s) + b;
}

// Transforms count consecutive blocks, keeping the chaining words in registers between them.
void TransformBlocks(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
    std::uint32_t x[16];
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; count != 0; --count, blocks += 64) {
        for (int i = 0; i < 16; ++i) x[i] = Load32(blocks + 4 * i);
        const std::uint32_t aa = a, bb = b, cc = c, dd = d;

        StepF(a, b, c, d, x[0] + 0xd76aa478u, 7);
        StepF(d, a, b, c, x[1] + 0xe8c7b756u, 12);
        StepF(c, d, a, b, x[2] + 0x242070dbu, 17);
        StepF(b, c, d, a, x[3] + 0xc1bdceeeu, 22);
        StepF(a, b, c, d, x[4] + 0xf57c0fafu, 7);
        StepF(d, a, b, c, x[5] + 0x4787c62au, 12);
        StepF(c, d, a, b, x[6] + 0xa8304613u, 17);
        StepF(b, c, d, a, x[7] + 0xfd469501u, 22);
        StepF(a, b, c, d, x[8] + 0x698098d8u, 7);
        StepF(d, a, b, c, x[9] + 0x8b44f7afu, 12);
        StepF(c, d, a, b, x[10] + 0xffff5bb1u, 17);
        StepF(b, c, d, a, x[11] + 0x895cd7beu, 22);
        StepF(a, b, c, d, x[12] + 0x6b901122u, 7);
        StepF(d, a, b, c, x[13] + 0xfd987193u, 12);
        StepF(c, d, a, b, x[14] + 0xa679438eu, 17);
        StepF(b, c, d, a, x[15] + 0x49b40821u, 22);

        StepG(a, b, c, d, x[1] + 0xf61e2562u, 5);
        StepG(d, a, b, c, x[6] + 0xc040b340u, 9);
        StepG(c, d, a, b, x[11] + 0x265e5a51u, 14);
        StepG(b, c, d, a, x[0] + 0xe9b6c7aau, 20);
        StepG(a, b, c, d, x[5] + 0xd62f105du, 5);
        StepG(d, a, b, c, x[10] + 0x02441453u, 9);
        StepG(c, d, a, b, x[15] + 0xd8a1e681u, 14);
        StepG(b, c, d, a, x[4] + 0xe7d3fbc8u, 20);
        StepG(a, b, c, d, x[9] + 0x21e1cde6u, 5);
        StepG(d, a, b, c, x[14] + 0xc33707d6u, 9);
        StepG(c, d, a, b, x[3] + 0xf4d50d87u, 14);
        StepG(b, c, d, a, x[8] + 0x455a14edu, 20);
        StepG(a, b, c, d, x[13] + 0xa9e3e905u, 5);
        StepG(d, a, b, c, x[2] + 0xfcefa3f8u, 9);
        StepG(c, d, a, b, x[7] + 0x676f02d9u, 14);
        StepG(b, c, d, a, x[12] + 0x8d2a4c8au, 20);

        StepH(a, b, c, d, x[5] + 0xfffa3942u, 4);
        StepH(d, a, b, c, x[8] + 0x8771f681u, 11);
        StepH(c, d, a, b, x[11] + 0x6d9d6122u, 16);
        StepH(b, c, d, a, x[14] + 0xfde5380cu, 23);
        StepH(a, b, c, d, x[1] + 0xa4beea44u, 4);
        StepH(d, a, b, c, x[4] + 0x4bdecfa9u, 11);
        StepH(c, d, a, b, x[7] + 0xf6bb4b60u, 16);
        StepH(b, c, d, a, x[10] + 0xbebfbc70u, 23);
        StepH(a, b, c, d, x[13] + 0x289b7ec6u, 4);
        StepH(d, a, b, c, x[0] + 0xeaa127fau, 11);
        StepH(c, d, a, b, x[3] + 0xd4ef3085u, 16);
        StepH(b, c, d, a, x[6] + 0x04881d05u, 23);
        StepH(a, b, c, d, x[9] + 0xd9d4d039u, 4);
        StepH(d, a, b, c, x[12] + 0xe6db99e5u, 11);
        StepH(c, d, a, b, x[15] + 0x1fa27cf8u, 16);
        StepH(b, c, d, a, x[2] + 0xc4ac5665u, 23);

        StepI(a, b, c, d, x[0] + 0xf4292244u, 6);
        StepI(d, a, b, c, x[7] + 0x432aff97u, 10);
        StepI(c, d, a, b, x[14] + 0xab9423a7u, 15);
        StepI(b, c, d, a, x[5] + 0xfc93a039u, 21);
        StepI(a, b, c, d, x[12] + 0x655b59c3u, 6);
        StepI(d, a, b, c, x[3] + 0x8f0ccc92u, 10);
        StepI(c, d, a, b, x[10] + 0xffeff47du, 15);
        StepI(b, c, d, a, x[1] + 0x85845dd1u, 21);
        StepI(a, b, c, d, x[8] + 0x6fa87e4fu, 6);
        StepI(d, a, b, c, x[15] + 0xfe2ce6e0u, 10);
        StepI(c, d, a, b, x[6] + 0xa3014314u, 15);
        StepI(b, c, d, a, x[13] + 0x4e0811a1u, 21);
        StepI(a, b, c, d, x[4] + 0xf7537e82u, 6);
        StepI(d, a, b, c, x[11] + 0xbd3af235u, 10);
        StepI(c, d, a, b, x[2] + 0x2ad7d2bbu, 15);
        StepI(b, c, d, a, x[9] + 0xeb86d391u, 21);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    // The chaining words leave in one 16-byte store: the digest text reads them with one 16-byte
    // load, which the processor forwards from a store of those 16 bytes but not from four stores
    // of 4 (it would wait for them to reach the cache, at the end of every digest).
    using Words = std::uint32_t __attribute__((vector_size(16)));
    const Words words = {a, b, c, d};
    std::memcpy(state, &words, sizeof words);
    // The message words are wiped although the entry's stack burn would clear them too: with
    // them kept in memory this way, i686 GCC schedules the rounds better (1 MiB through the DLL
    // at 0.75 of advapi32's MD5 rather than 0.79).
    common::SecureWipe(x);
}

// The 32 characters of the text of 16 digest bytes, no terminator: every nibble of the 16 at
// once in one vector (SSE2 on x86, NEON on ARM64), each turned into '0' + n, plus 'a' - '0' - 10
// where n > 9. Arithmetic only: a digest's nibbles index nothing and steer nothing.
void EncodeHex(char* out, const std::uint8_t* digest) {
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    Bytes v;
    std::memcpy(&v, digest, sizeof v);
    const Bytes high = v >> 4, low = v & 15;
    const Bytes first =
        __builtin_shufflevector(high, low, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const Bytes second = __builtin_shufflevector(high, low, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28,
                                                 13, 29, 14, 30, 15, 31);
    const auto digits = [](Bytes n) {
        return n + '0' + (reinterpret_cast<Bytes>(n > 9) & ('a' - '0' - 10));
    };
    const Bytes text[2] = {digits(first), digits(second)};
    std::memcpy(out, text, sizeof text);
}

// The same text straight from the chaining words, least significant byte first (the bytes of
// the digest in memory on a little-endian host, which every target of the library is).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
void EncodeStateHex(char* out, const std::uint32_t* state) {
    EncodeHex(out, reinterpret_cast<const std::uint8_t*>(state));
}

void EncodeState(std::uint8_t* digest, const std::uint32_t* state) {
    for (int i = 0; i < 4; ++i) Store32(digest + 4 * i, state[i]);
}

}  // namespace

void DigestInit(DigestContext& context, const std::uint8_t* key) {
    const std::array<std::uint32_t, 4> state = InitialState(key);
    std::memcpy(context.state, state.data(), sizeof context.state);
    context.count[0] = 0;
    context.count[1] = 0;
}

void DigestTransform(std::uint32_t* state, const std::uint8_t* block) {
    TransformBlocks(state, block, 1);
}

void DigestUpdate(DigestContext& context, const std::uint8_t* data, std::uint32_t length) {
    // Bytes already waiting in the buffer, taken before the count moves on: after 70 bytes the
    // count is 560 bits and index is 6.
    std::uint32_t index = (context.count[0] >> 3) & 0x3F;
    const std::uint32_t bits = length << 3;
    context.count[0] += bits;
    // An unsigned sum smaller than what was added has wrapped, so one is carried: 0xFFFFFFF8 plus
    // 16 leaves 8. The top three bits of length, lost in the shift by 3, are added to the high
    // word below.
    if (context.count[0] < bits) ++context.count[1];
    context.count[1] += length >> 29;

    const std::uint32_t part_len = 64 - index;
    std::uint32_t used = 0;
    // Equality counts as well, so a full buffer is transformed at once and index stays within 0 to
    // 63. With index 60 and length 200, 4 bytes complete the buffer, 3 blocks come straight from
    // data, used is 196 and 4 bytes are kept.
    if (length >= part_len) {
        std::memcpy(context.buffer + index, data, part_len);
        DigestTransform(context.state, context.buffer);
        const std::uint32_t blocks = (length - part_len) / 64;
        TransformBlocks(context.state, data + part_len, blocks);
        used = part_len + 64 * blocks;
        index = 0;
    }
    // Also skips the copy for a zero length, when data may be null.
    if (length != used) std::memcpy(context.buffer + index, data + used, length - used);
}

void DigestFinal(std::uint8_t* digest, DigestContext& context) {
    static constexpr std::uint8_t kPadding[64] = {0x80};
    std::uint8_t bits[8];
    // The count is saved before padding, because DigestUpdate counts the padding bytes too.
    Store32(bits, context.count[0]);
    Store32(bits + 4, context.count[1]);
    const std::uint32_t index = (context.count[0] >> 3) & 0x3F;
    // Pads to 56 bytes modulo 64, with at least the 0x80 byte: index 55 takes 1 byte, index 56
    // takes 64, the whole of kPadding.
    const std::uint32_t pad_len = index < 56 ? 56 - index : 120 - index;
    DigestUpdate(context, kPadding, pad_len);
    // These 8 bytes complete the block, so the last transform runs inside this call and the state
    // is ready to encode.
    DigestUpdate(context, bits, 8);
    EncodeState(digest, context.state);
    common::SecureWipe(context);
}

void DigestToHex(char* text, const std::uint8_t* digest) {
    EncodeHex(text, digest);
    text[kDigestTextChars] = '\0';
}

void DigestUpdateAll(DigestContext& context, const std::uint8_t* data, std::size_t length) {
    // The update takes a 32-bit length; longer inputs go in pieces of 1 MiB, which digest the
    // same.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    // A piece is a multiple of 64 bytes, so the buffer offset is the same after it. What remains
    // is at most 1 MiB and fits the 32-bit length.
    for (; length > kPiece; length -= kPiece, data += kPiece) DigestUpdate(context, data, kPiece);
    DigestUpdate(context, data, static_cast<std::uint32_t>(length));
}

void DigestFinalText(char* out, DigestContext& context) {
    std::uint8_t digest[kDigestBytes];
    DigestFinal(digest, context);
    // Not DigestToHex, whose terminating zero would land past the 32 characters callers provide.
    EncodeHex(out, digest);
}

namespace {

// The bit count of an input of length bytes, in the last eight bytes of its last block.
void StoreBitCount(std::uint8_t (&block)[64], std::size_t length) {
    const std::uint64_t bit_count = static_cast<std::uint64_t>(length) << 3;
    Store32(block + 56, static_cast<std::uint32_t>(bit_count));
    Store32(block + 60, static_cast<std::uint32_t>(bit_count >> 32));
}

}  // namespace

void MakeDigestText(char* out, const std::uint8_t* data, std::size_t length, const KeyBytes* key) {
    std::uint32_t state[4];
    const std::array<std::uint32_t, 4> initial =
        InitialState(key != nullptr ? key->data() : nullptr);
    std::copy(initial.begin(), initial.end(), state);

    // Whole blocks straight from the input, then the tail with its padding and the bit count in
    // one or two blocks of our own: the same bytes DigestUpdate and DigestFinal would transform.
    // The two are made one after the other in one buffer, so the frame holds a single block.
    const std::size_t whole = length / 64;
    if (whole != 0) TransformBlocks(state, data, whole);
    const std::size_t tail = length % 64;
    alignas(16) std::uint8_t last[64];
    std::memset(last, 0, sizeof last);
    if (tail != 0) std::memcpy(last, data + 64 * whole, tail);
    last[tail] = 0x80;
    if (tail > kBlockTextBytes) {
        // No room left for the bit count: it takes a block of its own.
        TransformBlocks(state, last, 1);
        std::memset(last, 0, sizeof last);
    }
    StoreBitCount(last, length);
    TransformBlocks(state, last, 1);

    EncodeStateHex(out, state);
}

void MakeDigestTextOfBlock(char* out, std::uint8_t (&block)[64], std::size_t length,
                           const KeyBytes* key) {
    std::uint32_t state[4];
    const std::array<std::uint32_t, 4> initial =
        InitialState(key != nullptr ? key->data() : nullptr);
    std::copy(initial.begin(), initial.end(), state);
    block[length] = 0x80;
    StoreBitCount(block, length);
    TransformBlocks(state, block, 1);
    EncodeStateHex(out, state);
}

}  // namespace vostrel::password
