// The DLL links no C runtime, but the compiler still calls these for block copies, fills and
// text lengths: a password's length, the tail block of a digest, the wipes of derived secrets.
//
// SSE2 is the x86 DLLs' baseline (every x86-64 CPU, and 32-bit ones since the Pentium 4 and the
// Athlon 64), NEON the ARM64 DLL's (every ARM64 processor has it), so the work is done sixteen
// bytes at a time with no start-up cost on the 40- and 64-byte paths: short copies and fills are
// two overlapping moves, longer ones a loop of unaligned 16-byte moves, and the length scan
// compares aligned 16-byte blocks. An aligned block never crosses a page, so reading the whole
// block that holds the terminator is safe.
//
// This file is compiled without the optimiser's idiom recognition (see Win32Dll.cmake), so no
// loop here can become a call to the function it is in; the wipes' barriers are in the callers.
#if defined(__aarch64__)
#include <arm_neon.h>
#else
#include <emmintrin.h>
#endif

#include <cstddef>
#include <cstdint>

namespace {

#if defined(__aarch64__)
using Block = uint8x16_t;
using HalfBlock = uint8x8_t;

inline Block Load(const unsigned char* p) {
    return vld1q_u8(p);
}
inline void Store(unsigned char* p, Block v) {
    vst1q_u8(p, v);
}
inline HalfBlock Load64(const unsigned char* p) {
    return vld1_u8(p);
}
inline void Store64(unsigned char* p, HalfBlock v) {
    vst1_u8(p, v);
}
inline Block Splat(int value) {
    return vdupq_n_u8(static_cast<unsigned char>(value));
}
inline HalfBlock LowHalf(Block v) {
    return vget_low_u8(v);
}
inline std::uint32_t LowWord(Block v) {
    return vgetq_lane_u32(vreinterpretq_u32_u8(v), 0);
}

// NEON has no byte mask: each byte of the aligned block gives four bits, set where it is zero.
using ZeroMask = std::uint64_t;
inline constexpr unsigned kMaskBitsPerByte = 4;
inline ZeroMask ZerosOf(const Block* block) {
    const uint8x16_t zeros = vceqzq_u8(vld1q_u8(reinterpret_cast<const unsigned char*>(block)));
    const uint8x8_t nibbles = vshrn_n_u16(vreinterpretq_u16_u8(zeros), 4);
    return vget_lane_u64(vreinterpret_u64_u8(nibbles), 0);
}
inline unsigned FirstZero(ZeroMask mask) {
    return static_cast<unsigned>(__builtin_ctzll(mask)) / kMaskBitsPerByte;
}
#else
using Block = __m128i;
using HalfBlock = __m128i;

inline Block Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const Block*>(p));
}
inline void Store(unsigned char* p, Block v) {
    _mm_storeu_si128(reinterpret_cast<Block*>(p), v);
}
inline HalfBlock Load64(const unsigned char* p) {
    return _mm_loadl_epi64(reinterpret_cast<const Block*>(p));
}
inline void Store64(unsigned char* p, HalfBlock v) {
    _mm_storel_epi64(reinterpret_cast<Block*>(p), v);
}
inline Block Splat(int value) {
    return _mm_set1_epi8(static_cast<char>(value));
}
inline HalfBlock LowHalf(Block v) {
    return v;
}
inline std::uint32_t LowWord(Block v) {
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
}

// One bit a byte of the aligned block, set where it is zero.
using ZeroMask = unsigned;
inline constexpr unsigned kMaskBitsPerByte = 1;
inline ZeroMask ZerosOf(const Block* block) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(block), _mm_setzero_si128())));
}
inline unsigned FirstZero(ZeroMask mask) {
    return static_cast<unsigned>(__builtin_ctz(mask));
}
#endif

// 4- and 8-byte moves that may be unaligned and alias anything; plain moves, never a call.
using Word = std::uint32_t __attribute__((__may_alias__, __aligned__(1)));
inline std::uint32_t Load32(const unsigned char* p) {
    return *reinterpret_cast<const Word*>(p);
}
inline void Store32(unsigned char* p, std::uint32_t v) {
    *reinterpret_cast<Word*>(p) = v;
}

}  // namespace

extern "C" {

void* memcpy(void* dst, const void* src, std::size_t n) {
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    if (n <= 16) {
        // Two moves that overlap in the middle cover every length from 2x/2 to 2x.
        if (n >= 8) {
            const HalfBlock head = Load64(s), tail = Load64(s + n - 8);
            Store64(d, head);
            Store64(d + n - 8, tail);
        } else if (n >= 4) {
            const std::uint32_t head = Load32(s), tail = Load32(s + n - 4);
            Store32(d, head);
            Store32(d + n - 4, tail);
        } else if (n > 0) {
            const unsigned char first = s[0], middle = s[n / 2], last = s[n - 1];
            d[0] = first;
            d[n / 2] = middle;
            d[n - 1] = last;
        }
        return dst;
    }
    // Sixteen bytes at a time; the last block ends at the end and may overlap the one before.
    const Block tail = Load(s + n - 16);
    for (std::size_t i = 0; i < n - 16; i += 16) Store(d + i, Load(s + i));
    Store(d + n - 16, tail);
    return dst;
}

void* memset(void* dst, int value, std::size_t n) {
    auto* d = static_cast<unsigned char*>(dst);
    const Block v = Splat(value);
    if (n <= 16) {
        if (n >= 8) {
            Store64(d, LowHalf(v));
            Store64(d + n - 8, LowHalf(v));
        } else if (n >= 4) {
            const std::uint32_t word = LowWord(v);
            Store32(d, word);
            Store32(d + n - 4, word);
        } else if (n > 0) {
            d[0] = d[n / 2] = d[n - 1] = static_cast<unsigned char>(value);
        }
        return dst;
    }
    for (std::size_t i = 0; i < n - 16; i += 16) Store(d + i, v);
    Store(d + n - 16, v);
    return dst;
}

std::size_t strlen(const char* text) {
    // The aligned block that holds the first character, with the bytes before it masked off.
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): rounding down to the block is the point
    const auto* block = reinterpret_cast<const Block*>(address & ~std::uintptr_t{15});
    ZeroMask mask = ZerosOf(block);
    mask &= ~ZeroMask{0} << (kMaskBitsPerByte * (address & 15));
    while (mask == 0) mask = ZerosOf(++block);
    const auto end = reinterpret_cast<std::uintptr_t>(block) + FirstZero(mask);
    return static_cast<std::size_t>(end - address);
}

}  // extern "C"
