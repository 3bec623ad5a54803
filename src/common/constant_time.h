// Work on secret bytes in time that depends on their count alone: no branch and no memory index
// on a secret byte. A test made of secret bytes gives a mask (all ones or zero) from the sign of
// a difference; a verdict is gathered over the whole text and becomes public once, through
// Declassify, where its caller branches on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#if defined(VOSTREL_CONSTANT_TIME_CHECK)
#include <valgrind/memcheck.h>
#endif

namespace vostrel::common {

// A value made from secret bytes that the caller may branch on: a verdict over a whole text (a
// zero byte in it, a malformed key, an answer right or wrong), which the caller's result tells
// anyway, or the length a scan for a terminating zero finds. The build of the constant-time check
// (VOSTREL_CONSTANT_TIME_CHECK) tells valgrind's memcheck here that the value is public; every
// other build returns it as it is.
template <typename T>
constexpr T Declassify(T value) {
#if defined(VOSTREL_CONSTANT_TIME_CHECK)
    if (!std::is_constant_evaluated()) {
        (void)VALGRIND_MAKE_MEM_DEFINED(&value, sizeof value);
    }
#endif
    return value;
}

// A secret text known to be malformed, whose refusal's sentence says what is wrong and where:
// the count of its characters, the place of its first bad one. Finding them reads the text, so
// the constant-time check's build tells memcheck here that the text is public; every other
// build does nothing. Called only once the verdict is public, and only for a caller who asked
// for the sentence.
constexpr void DeclassifyText(const char* text, std::size_t size) {
#if defined(VOSTREL_CONSTANT_TIME_CHECK)
    if (!std::is_constant_evaluated()) {
        (void)VALGRIND_MAKE_MEM_DEFINED(text, size);
    }
#else
    (void)text;
    (void)size;
#endif
}

// All ones when a byte value (0-255) lies from low to high, else zero: the top bits of low - 1 - c
// and c - high - 1 are both set only then.
constexpr std::uint32_t ByteInRange(std::uint32_t c, std::uint32_t low, std::uint32_t high) {
    return 0u - (((low - 1u - c) & (c - high - 1u)) >> 31);
}

// Equality of two byte strings of one length, in time that depends on the length alone: the
// check of a client's answer, which must not tell how much of a guess was right. The verdict is
// public (the caller answers with it).
inline bool ConstantTimeEqual(const void* a, const void* b, std::size_t size) {
    // Volatile reads keep every byte compared: the loop cannot end early or become memcmp.
    const volatile unsigned char* x = static_cast<const unsigned char*>(a);
    const volatile unsigned char* y = static_cast<const unsigned char*>(b);
    unsigned difference = 0;
    for (std::size_t i = 0; i < size; ++i) difference |= static_cast<unsigned>(x[i] ^ y[i]);
    return Declassify(((difference - 1u) >> 8 & 1u) != 0);
}

}  // namespace vostrel::common
